#pragma once

#include "FimDaAtualizacao.h"
#include "LinhaDeComando.h"
#include "ListaDeLojas.h"
#include "ResumoDaAtualizacao.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// What quorvel-cli shows of its stores: one store's run log and end, or a folder's lines and
// table. Called from the stores' threads, the Ctrl+C thread and the end, each call apart.
class TApresentacaoNoConsole {
public:
    virtual ~TApresentacaoNoConsole() = default;
    // Where each store's reports go as they come; null for nowhere.
    virtual TObservadorDaAtualizacao* Observador() = 0;
    // A notice of the stop, whole lines.
    virtual void Avisar(const std::string& aviso) = 0;
    // Store i begins.
    virtual void Comecou(std::size_t i) = 0;
    // Store i has ended, its record written; arquivo is its settings file.
    virtual void Terminou(std::size_t i, const ResumoDaAtualizacao& resumo, const FimDaAtualizacao& fim,
        const std::filesystem::path& arquivo, bool paradaPedida)
        = 0;
    // About every second while stores run.
    virtual void Aguardando(bool paradaPedida) = 0;
    // Once, when every store has ended: the exit status (CodigoDeSaida).
    virtual int Terminar() = 0;
};

// quorvel-cli's stores, one or a folder's, opcoes.paralelo at once on threads of their own, each
// with its own connection, through the same life as the window's run. Ctrl+C stops every store
// (never inside the NLanc block, whose end is awaited); a store not begun then ends as stopped
// without beginning, and one whose thread a stop does not reach in time ends the same way, the
// process with it. Returns apresentacao's exit status. Call it before any other thread is started.
int ExecutarAsLojas(const OpcoesDoConsole& opcoes, const std::vector<LojaDoConsole>& lojas,
    const std::vector<std::filesystem::path>& pastasDosRegistros, TApresentacaoNoConsole& apresentacao);
