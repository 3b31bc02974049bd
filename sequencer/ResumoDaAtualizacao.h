#pragma once

#include "ContadoresDaAtualizacao.h"
#include "DesfechoDaAtualizacao.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One run (or preview) as the technician's support needs it: where, for whom, what each table
// came to, nlanc, and how it ended. Never the password.
struct ResumoDaAtualizacao {
    std::string programa; // "janela" or "quorvel-cli"
    // The store's name (UTF-8) when quorvel-cli runs it from a folder of stores; it names the record.
    std::string loja;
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
    DesfechoDaAtualizacao desfecho = DesfechoDaAtualizacao::NaoIniciada;
    ErroDaAtualizacao erro;
};

// Gathers what a run reports into a ResumoDaAtualizacao, and passes every call on to the run's
// own observer (the memo, the console). Read the resumo once the run has ended.
class TColetorDaAtualizacao : public TObservadorDaAtualizacao {
public:
    explicit TColetorDaAtualizacao(TObservadorDaAtualizacao* seguinte = nullptr) : seguinte_(seguinte) {}

    void Anotar(const std::string& texto) override;
    void Progresso(std::size_t n, std::size_t total) override;
    void Aviso(const std::string& texto) override;
    void Tabela(const ContadorDaTabela& contador) override;
    void Nlanc(const ContadorNlanc& contador) override;

    ResumoDaAtualizacao resumo;

private:
    TObservadorDaAtualizacao* seguinte_;
};

// A text's width in characters, not bytes (names and values may carry accents), and the text
// padded with blanks to n of them, for the console's tables.
std::size_t Largura(const std::string& texto);
std::string AEsquerda(const std::string& texto, std::size_t n);
std::string ADireita(const std::string& texto, std::size_t n);

// The preview as the technician reads it, in the console and in the window: one line per table
// with where its counter goes, what it holds now and what it would take, the counters that
// would go down and the tables not found marked, then nlanc and a summary.
std::string TextoDaPrevia(const ResumoDaAtualizacao& previa);
