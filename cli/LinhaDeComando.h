#pragma once

#include "Configuracao.h"
#include "DesfechoDaAtualizacao.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Stores run at once from a folder, unless --paralelo says otherwise; and the most it takes.
inline constexpr std::size_t kLojasAoMesmoTempo = 8;
inline constexpr std::size_t kMaximoDeLojasAoMesmoTempo = 256;

struct OpcoesDoConsole {
    std::optional<std::filesystem::path> ini; // sistema_vora.ini beside the program when absent
    // A folder of stores' settings files, each run as one store (never with ini).
    std::optional<std::filesystem::path> lojas;
    std::size_t paralelo = kLojasAoMesmoTempo;
    // With lojas: the page of the whole run, written at its end.
    std::optional<std::filesystem::path> relatorio;
    bool nlanc = false;
    bool previa = false;
    bool json = false;
    bool rapido = false;
    bool semDescer = false;
    bool ajuda = false;
    bool versao = false;
};

// The options, or the message that says what is wrong with them.
struct LeituraDasOpcoes {
    OpcoesDoConsole opcoes;
    std::string erro;
};
LeituraDasOpcoes LerOpcoes(const std::vector<std::string>& argumentos);

// A settings file named on purpose (--ini, or a store's in --lojas), read once: what it holds, or
// what is wrong with it: it does not exist, it cannot be read, or it has no [ip] section (empty,
// junk). Unlike sistema_vora.ini beside the program, whose absence gives the defaults, such a
// file without its connection keys is a mistake, not a file of defaults.
struct IniNomeado {
    Configuracao configuracao;
    std::string problema; // empty when it is usable
};
IniNomeado LerIniNomeado(const std::filesystem::path& arquivo);

// The --help text.
std::string TextoDeAjuda();
