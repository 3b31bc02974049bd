#pragma once

#include "ResumoDaAtualizacao.h"

#include <chrono>
#include <optional>
#include <string>

// What the report tells beside the run's summary.
struct FimDoRelatorio {
    int codigoDeSaida = 0;
    // The record file written, in UTF-8.
    std::optional<std::string> registro;
    // The settings file read, in UTF-8.
    std::string arquivo;
    std::chrono::milliseconds duracao {};
    // A store of a folder that a Ctrl+C ended before it began.
    bool naoIniciada = false;
};

// The run (or preview) as one JSON object, for scripts: docs/console.md names its keys.
std::string RelatorioJson(const ResumoDaAtualizacao& resumo, const FimDoRelatorio& fim);

// The same on one line, "loja" first: one store of a folder, among the others' lines.
std::string RelatorioJsonEmUmaLinha(const ResumoDaAtualizacao& resumo, const FimDoRelatorio& fim);
