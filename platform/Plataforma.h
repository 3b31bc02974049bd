#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// What differs between Windows and POSIX. Nothing else in the project calls either API.

// The directory that holds the running program file.
std::filesystem::path DiretorioDoPrograma();

// True when standard input is a terminal.
bool EntradaEhTerminal();

// Reads one line from the terminal without echo, after writing the prompt to standard error.
// Empty on end of input.
std::optional<std::string> LerLinhaSemEco(const std::string& prompt);

// The most memory this process has held resident so far, in bytes.
std::uint64_t PicoDeMemoriaResidente();
