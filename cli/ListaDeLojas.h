#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Which store a run is for: quorvel-cli's one store, or one of a folder of stores.
struct LojaDoConsole {
    // The store's name: its settings file's without ".ini" (UTF-8); empty for the one store of
    // the console.
    std::string nome;
    // The settings file; sistema_vora.ini beside the program when absent. A store of a folder
    // must find its own (its defaults would reach another server's database), and deals with its
    // own database's NLanc journals only: the folder holds the others'.
    std::optional<std::filesystem::path> ini;
};

// The stores of a folder, in the order people read their names: numbers in them by their value,
// case and accents ignored ("Loja 2", "loja 10", "Loja São João", "Loja Sao Paulo", "Loja Sul"),
// names equal but for those by their bytes; or the message that says why there are none.
struct LeituraDasLojas {
    std::vector<LojaDoConsole> lojas;
    std::string erro;
};

// Every entry of pasta whose name ends in ".ini" (in any case) is a store's settings file; one
// that cannot be read stays in the list, for its run to fail with the reason.
LeituraDasLojas LerListaDeLojas(const std::filesystem::path& pasta);
