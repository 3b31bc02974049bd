#pragma once

#include "ResumoDaAtualizacao.h"

#include <optional>
#include <string>

// The run (or preview) as one JSON object, for scripts: docs/console.md names its keys.
// registro is the record file written, in UTF-8.
std::string RelatorioJson(const ResumoDaAtualizacao& resumo, int codigoDeSaida, const std::optional<std::string>& registro);
