#pragma once

#include "AtualizacaoSequenciador.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How a run ended, for its record and the console's exit status.
enum class DesfechoDaExecucao {
    Concluida,
    Parada,         // the window closed, Ctrl+C
    Falhou,         // an error during the run
    FilialRecusada, // the branch check refused it: nothing was sent
    SemConexao,     // no connection or login: nothing was sent
    NaoIniciada,    // another error before the run
};

// "concluída", "parada a pedido", ...
std::string TextoDoDesfecho(DesfechoDaExecucao desfecho);

// One run (or preview) as the technician's support needs it: where, for whom, what each table
// came to, nlanc, and how it ended. Never the password.
struct RelatoDaExecucao {
    std::string programa; // "janela" or "quorvel-cli"
    bool previa = false;
    std::string servidor;
    std::string banco;
    std::string usuario;
    std::string codFisica;
    std::optional<std::int32_t> filial;
    OpcaoNlanc nlanc = OpcaoNlanc::NaoAjustar;

    std::vector<ContadorDaTabela> tabelas;
    std::optional<ContadorNlanc> contadorNlanc;
    std::vector<std::string> avisos;
    DesfechoDaExecucao desfecho = DesfechoDaExecucao::NaoIniciada;
    std::string erro;
};

// Gathers what a run reports into a RelatoDaExecucao, and passes every call on to the run's
// own observer (the memo, the console). Read the relato once the run has ended.
class TColetorDaExecucao : public TObservadorDaAtualizacao {
public:
    explicit TColetorDaExecucao(TObservadorDaAtualizacao* seguinte = nullptr) : seguinte_(seguinte) {}

    void Linha(const std::string& texto) override;
    void Progresso(std::size_t n, std::size_t total) override;
    void Aviso(const std::string& texto) override;
    void Tabela(const ContadorDaTabela& contador) override;
    void Nlanc(const ContadorNlanc& contador) override;

    RelatoDaExecucao relato;

private:
    TObservadorDaAtualizacao* seguinte_;
};

// The preview as the technician reads it, in the console and in the window: one line per table
// with where its counter goes, what it holds now and what it would take, the counters that
// would go down and the tables not found marked, then nlanc and a summary.
std::string TextoDaPrevia(const RelatoDaExecucao& previa);
