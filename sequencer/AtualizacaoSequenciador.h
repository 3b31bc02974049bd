#pragma once

#include "UDM.h"
#include "UltimaChave.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// What a run reports while it works. Called on the thread that runs it.
class TObservadorDaAtualizacao {
public:
    virtual ~TObservadorDaAtualizacao() = default;
    // One line of the run log; an empty line separates entries.
    virtual void Linha(const std::string& texto) = 0;
    // Before table n (1-based) of total.
    virtual void Progresso(std::size_t n, std::size_t total) = 0;
};

enum class OpcaoNlanc {
    NaoAjustar, // "Atualizar NLanc" not ticked
    Ajustar,    // ticked and confirmed
    Cancelada,  // ticked and not confirmed
};

struct ResultadoDaAtualizacao {
    bool concluida = false; // false when stopped on request
    std::vector<std::string> NaoEncontradas;
};

// The update run: rewrites the sequencer entry of every catalogue table found.
// The first error ends it (no transaction: entries already replaced stay replaced).
class TAtualizacaoSequenciador {
public:
    TAtualizacaoSequenciador(TDM& dm, std::int32_t filial, TObservadorDaAtualizacao& observador);

    ResultadoDaAtualizacao Executar(OpcaoNlanc nlanc);

    // From any thread: stops between tables and cancels the statement in progress,
    // except inside the NLanc adjustment, which always runs to its end.
    void Parar();

    void GravaSequenciaPaf(const std::string& Tabela, const std::string& Valor);
    bool UsaSequenciador64();
    bool ExisteSequenciador64();
    bool Sequenciador64SemPaf();

private:
    void AjustarNlanc(OpcaoNlanc nlanc);
    void AtualizarTabela(const std::string& Tabela, bool em64, ResultadoDaAtualizacao& resultado);
    void Registrar(const std::string& linha) { observador_.Linha(linha); }

    TDM& dm_;
    std::int32_t filial_;
    TObservadorDaAtualizacao& observador_;
    TUltimaChave ultimaChave_;

    std::atomic<bool> parar_ { false };
    std::mutex mutexCancelamento_;
    bool cancelavel_ = false;
};
