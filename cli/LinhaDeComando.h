#pragma once

#include "DesfechoDaAtualizacao.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct OpcoesDoConsole {
    std::optional<std::filesystem::path> ini; // sistema_vora.ini beside the program when absent
    bool nlanc = false;
    bool previa = false;
    bool json = false;
    bool rapido = false;
    bool ajuda = false;
    bool versao = false;
};

// The options, or the message that says what is wrong with them.
struct LeituraDasOpcoes {
    OpcoesDoConsole opcoes;
    std::string erro;
};
LeituraDasOpcoes LerOpcoes(const std::vector<std::string>& argumentos);

// What is wrong with the file that --ini names: it does not exist, or it cannot be read; empty
// when it can. Unlike sistema_vora.ini beside the program, whose absence gives the defaults, a
// file named on purpose that is not there is a mistake, not an empty file.
std::string ProblemaDoArquivoIni(const std::filesystem::path& arquivo);

// The --help text.
std::string TextoDeAjuda();
