#pragma once

#include <array>
#include <string>
#include <string_view>

// The tables whose counters are kept, in the order of processing, logging and reporting.
// Values of Tabelas go to sequenciador (the PAF ones may go to sequenciador64);
// values of Tabelas64 go to sequenciador64.
extern const std::array<std::string_view, 66> Tabelas;
extern const std::array<std::string_view, 13> Tabelas64;

constexpr std::size_t kTotalDeTabelas = 66 + 13;

// Both lists as one, in the order of processing: the name at position i (0-based), and whether
// it is of Tabelas64.
struct NomeDoCatalogo {
    std::string_view nome;
    bool em64 = false;
};
NomeDoCatalogo NomeNaOrdem(std::size_t i);

// True when the name starts with "PAF", without regard to case.
bool TabelaPaf(std::string_view Tabela);

// Catalogue names compare without regard to case.
bool IguaisSemCaixa(std::string_view a, std::string_view b);

// The table a catalogue name stands for: paf_req25_r06 is read, and counted, as paf_req25_r06ex.
std::string TabelaEfetiva(std::string_view Tabela);
