#pragma once

#include "Plataforma.h"
#include "ResumoDaAtualizacao.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// The program's version, from the build.
extern const char* const kVersaoDoPrograma;

// Records kept in a folder; the oldest beyond these are removed as each new one is written.
inline constexpr std::size_t kRegistrosGuardados = 300;

// Where the records go, in order: registros beside the program, then registros in the user's
// data folder (for a program folder that cannot be written).
std::vector<std::filesystem::path> PastasDosRegistros();

// The record's text: date and time, version, server, database, user, branch, each table's old
// and new value, nlanc, the error, how it ended.
std::string TextoDoRegistro(const ResumoDaAtualizacao& resumo, const DataHoraLocal& quando);

// Writes the run's record into the first of the folders that takes it (created when missing),
// named by its date and time, and removes the oldest records there beyond kRegistrosGuardados.
// Returns the file; raises std::runtime_error when no folder takes it.
std::filesystem::path GravarRegistro(const ResumoDaAtualizacao& resumo, const std::vector<std::filesystem::path>& pastas);
