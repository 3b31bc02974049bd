#pragma once

#include <array>
#include <string_view>

// The tables whose counters are kept, in the order of processing, logging and reporting.
// Values of Tabelas go to sequenciador (the PAF ones may go to sequenciador64);
// values of Tabelas64 go to sequenciador64.
extern const std::array<std::string_view, 66> Tabelas;
extern const std::array<std::string_view, 13> Tabelas64;

constexpr std::size_t kTotalDeTabelas = 66 + 13;

// True when the name starts with "PAF", without regard to case.
bool TabelaPaf(std::string_view Tabela);
