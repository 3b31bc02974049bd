#pragma once

#include "Erros.h"

#include <exception>
#include <string>

// How a run ended, for the window, its record, the console's report and its exit status.
enum class DesfechoDaAtualizacao {
    Concluida,
    Parada,         // the window closed, Ctrl+C
    Falhou,         // an error during the run
    FilialRecusada, // the branch check refused it: nothing was sent
    SemConexao,     // no connection or login: nothing was sent
    NaoIniciada,    // another error before the run
};

// The exit status of quorvel-cli, documented in --help and docs/console.md.
namespace CodigoDeSaida {
inline constexpr int Concluida = 0;
inline constexpr int ArgumentosInvalidos = 2;
inline constexpr int FilialRecusada = 3;
inline constexpr int SemConexao = 4;
inline constexpr int Erro = 5;
inline constexpr int Interrompida = 130; // the shells' own code for a program ended by Ctrl+C
} // namespace CodigoDeSaida

// Each outcome as every place that tells it names it.
struct SentidoDoDesfecho {
    const char* fim;  // the record's "Fim:" and the incomplete preview's line
    const char* json; // quorvel-cli's "desfecho"
    int codigoDeSaida;
};
const SentidoDoDesfecho& SentidoDe(DesfechoDaAtualizacao desfecho);

// The error a run ended with, as its record, its report and its exit status need it.
struct ErroDaAtualizacao {
    std::string mensagem;
    // The server's or the client library's number; 0 for the program's own errors.
    unsigned codigo = 0;
    TipoDoErro tipo = TipoDoErro::Nenhum;
};

// An error as the run caught it, with its number and kind (ClasseDe).
ErroDaAtualizacao ErroDe(const std::exception& erro);

// Each kind of error as the record and the console's report name it.
struct SentidoDoTipo {
    const char* registro;
    const char* json;
};
const SentidoDoTipo& SentidoDe(TipoDoErro tipo);
