#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TVidaDaAtualizacao;

// The one stop of a program, for the window, quorvel-cli's store and a folder of stores alike:
// what closing the window or a Ctrl+C asks, what every run and every wait of it reads, and the
// notices that tell it.
class TParadaDasAtualizacoes {
public:
    // aoPedir tells that the stop was asked; noInseparavel, then, each run already in the NLanc
    // block, by its name (empty for a program's one run), since it ends that block first.
    explicit TParadaDasAtualizacoes(std::function<void()> aoPedir = {},
        std::function<void(const std::string& nome)> noInseparavel = {});
    TParadaDasAtualizacoes(const TParadaDasAtualizacoes&) = delete;
    TParadaDasAtualizacoes& operator=(const TParadaDasAtualizacoes&) = delete;

    // A run, from its construction to its destruction; one that comes after the stop is stopped
    // at once.
    void Acompanhar(TVidaDaAtualizacao& vida, std::string nome);
    void Esquecer(const TVidaDaAtualizacao& vida);

    // From any thread: stops every run, and tells it.
    void Pedir();
    bool Pedida() const { return pedida_; }
    // From any thread: a run is in the NLanc block, which nothing stops.
    bool NoInseparavel();

private:
    struct Acompanhada {
        TVidaDaAtualizacao* vida;
        std::string nome;
    };

    std::function<void()> aoPedir_;
    std::function<void(const std::string&)> noInseparavel_;
    std::atomic<bool> pedida_ { false };
    std::mutex mutex_;
    std::vector<Acompanhada> vidas_;
};
