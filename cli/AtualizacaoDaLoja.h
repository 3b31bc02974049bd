#pragma once

#include "Configuracao.h"
#include "LinhaDeComando.h"
#include "ListaDeLojas.h"
#include "UDM.h"
#include "VidaDaAtualizacao.h"

#include <filesystem>
#include <string>
#include <vector>

// One store of quorvel-cli: its settings file read once, its own data module, and the run's
// life from the opening to the record. Its reports go to observador as they come; its end goes
// once to aoEncerrar, with the record written, whichever thread ends it.
class TAtualizacaoDaLoja {
public:
    // What is wrong with the settings file ends the run as it starts. parada reaches it from here
    // to its destruction.
    TAtualizacaoDaLoja(const LojaDoConsole& loja, const OpcoesDoConsole& opcoes,
        std::vector<std::filesystem::path> pastasDosRegistros, TParadaDasAtualizacoes& parada,
        TObservadorDaAtualizacao* observador, TVidaDaAtualizacao::AoEncerrar aoEncerrar);
    TAtualizacaoDaLoja(const TAtualizacaoDaLoja&) = delete;
    TAtualizacaoDaLoja& operator=(const TAtualizacaoDaLoja&) = delete;

    // The run, on the calling thread, to its end; the exit status (CodigoDeSaida).
    int Executar();
    // From any thread, once a stop had its time: a run not ended yet ends here as stopped, without
    // waiting for its thread (held in the client library, a connect most often).
    void EncerrarComoParada();
    // The settings file it reads.
    const std::filesystem::path& Arquivo() const { return ini_.arquivo; }

private:
    // The settings file, what it holds, and what went wrong reading it.
    struct Ini {
        std::filesystem::path arquivo;
        Configuracao configuracao;
        std::string problema;
    };
    static Ini LerIni(const LojaDoConsole& loja);

    const Ini ini_;
    TDM dm_;
    TVidaDaAtualizacao vida_;
};
