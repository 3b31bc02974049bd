#pragma once

#include "ResumoDaAtualizacao.h"

#include <filesystem>
#include <optional>
#include <string>

// The run (or preview) as one JSON object, for scripts: docs/console.md names its keys.
// registro is the record file written, in UTF-8.
std::string RelatorioJson(const ResumoDaAtualizacao& resumo, int codigoDeSaida, const std::optional<std::string>& registro);

// The same on one line, "loja" first: one store of a folder, among the others' lines.
std::string RelatorioJsonEmUmaLinha(
    const ResumoDaAtualizacao& resumo, int codigoDeSaida, const std::optional<std::string>& registro);

// A path as the reports and messages write it.
std::string Utf8DoCaminho(const std::filesystem::path& caminho);
