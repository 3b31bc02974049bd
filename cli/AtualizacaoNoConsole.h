#pragma once

#include "LinhaDeComando.h"

#include <filesystem>
#include <iosfwd>
#include <vector>

// What quorvel-cli does once its options are read: connect as the window does, check the
// branch, run (or preview) through the window's classes, print, leave the run's record in the
// first of pastasDosRegistros that takes it. saida gets the run log, or the JSON report with
// the log going to erros; erros gets the messages. Ctrl+C stops it as closing the window does.
// Returns the exit status (CodigoDeSaida). Call it before any other thread is started.
int ExecutarNoConsole(const OpcoesDoConsole& opcoes, std::ostream& saida, std::ostream& erros,
    const std::vector<std::filesystem::path>& pastasDosRegistros);
