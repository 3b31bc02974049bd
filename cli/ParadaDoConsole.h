#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TAtualizacaoDaLoja;

// The one stop of quorvel-cli, for one store and for a folder alike: what a Ctrl+C asks, what each
// store's run and its waits read, what the deadline watches, and the notices that tell it.
class TParadaDoConsole {
public:
    // escrever puts a notice on the errors stream, under the output's own lock.
    explicit TParadaDoConsole(std::function<void(const std::string&)> escrever);
    TParadaDoConsole(const TParadaDoConsole&) = delete;
    TParadaDoConsole& operator=(const TParadaDoConsole&) = delete;

    // A store's run, from its construction to its destruction, which a stop reaches. nome names it
    // in the notices; empty for the console's one store.
    void Acompanhar(TAtualizacaoDaLoja& loja, std::string nome);
    void Esquecer(const TAtualizacaoDaLoja& loja);

    // From the Ctrl+C thread: says it stops, stops every store's run, and names those in the
    // NLanc block, which end it first.
    void Pedir();
    // From any thread.
    bool Pedida() const { return pedida_; }
    // From any thread: a store's run is in the NLanc block, which nothing stops.
    bool NoInseparavel();

private:
    struct Loja {
        TAtualizacaoDaLoja* atualizacao;
        std::string nome;
    };

    std::function<void(const std::string&)> escrever_;
    std::atomic<bool> pedida_ { false };
    std::mutex mutex_;
    std::vector<Loja> lojas_;
};
