#pragma once

#include "LinhaDeComando.h"
#include "ListaDeLojas.h"

#include <filesystem>
#include <iosfwd>
#include <vector>

// quorvel-cli --lojas: every store of the folder run as quorvel-cli runs one store (the same
// statements, the same record, named with the store), opcoes.paralelo at once on threads of
// their own, each with its own connection. A line per store as it ends (with --json its JSON
// report, one a line, on saida, and the lines on erros), then a table of every store, those
// that did not complete first; with comProgresso a progress line at the bottom of erros, a
// terminal. Ctrl+C stops every store as it stops one, and those not begun end as not begun.
// Returns 130 when a Ctrl+C stopped a store or kept one from beginning; otherwise 0 when every
// store completed, or the exit status of the first store, in name order, that did not. Call it
// before any other thread is started.
int ExecutarLojasNoConsole(const OpcoesDoConsole& opcoes, const std::vector<LojaDoConsole>& lojas, std::ostream& saida,
    std::ostream& erros, bool comProgresso, const std::vector<std::filesystem::path>& pastasDosRegistros);
