#pragma once

#include "DataHoraLocal.h"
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

// A store's name (UTF-8) as a piece of a file name that every file system and mail program
// takes: ASCII letters, the accented Latin letters without their accents, digits, '.', '-' and
// '_'; any other character one '_'; at most 60 of them.
std::string LojaNoNomeDoArquivo(const std::string& loja);

// The record's text: date and time, version, server, database, user, branch, each table's old
// and new value, nlanc, the error, how it ended.
std::string TextoDoRegistro(const ResumoDaAtualizacao& resumo, const DataHoraLocal& quando);

// Writes the run's record into the first of the folders that takes it (created when missing),
// named by its date and time (and by the store, "...-quorvel-cli@Sao_Paulo.txt", for a store of a
// folder), and removes the oldest records there beyond kRegistrosGuardados: those of the same
// store, or those of no store. Returns the file; raises std::runtime_error when no folder takes it.
// Safe from several threads at once.
std::filesystem::path GravarRegistro(const ResumoDaAtualizacao& resumo, const std::vector<std::filesystem::path>& pastas);
