#pragma once

#include "ResumoDaAtualizacao.h"

#include <optional>
#include <string>

// The run (or preview) as one JSON object, for scripts: docs/console.md names its keys.
// registro is the record file written, in UTF-8.
std::string RelatorioJson(const ResumoDaAtualizacao& resumo, int codigoDeSaida, const std::optional<std::string>& registro);

// The same on one line, "loja" first: one store of a folder, among the others' lines.
std::string RelatorioJsonEmUmaLinha(
    const ResumoDaAtualizacao& resumo, int codigoDeSaida, const std::optional<std::string>& registro);
