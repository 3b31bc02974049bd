#pragma once

#include "DesfechoDaAtualizacao.h"
#include "ResumoDaAtualizacao.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One store's end as a folder's run tells it.
struct FimDaLoja {
    ResumoDaAtualizacao resumo; // with the store's name
    int codigoDeSaida = CodigoDeSaida::Erro;
    std::chrono::milliseconds tempo {};
    std::optional<std::filesystem::path> registro;
    std::string falhaDoRegistro;
};

// "0,04 s", "12,3 s", "2 min 05 s", "1 h 02 min".
std::string TextoDoTempo(std::chrono::milliseconds tempo);

// The lines a store's end gets as it comes: "Centro: concluída, 5 alterados, 1,2 s", the error
// after it ("...: Can't connect to server on ..."); then its notices, one a line.
std::string LinhasDaLoja(const FimDaLoja& fim);

// Every store in a table, those that did not complete first, then the totals.
std::string QuadroDasLojas(const std::vector<FimDaLoja>& fins);

// "Lojas: 12 de 200 prontas, 1 com falha, faltam cerca de 2 min 10 s".
std::string TextoDoProgresso(
    std::size_t prontas, std::size_t total, std::size_t falhas, std::chrono::milliseconds decorrido);
