#pragma once

#include "Connection.h"

#include <string>
#include <vector>

// The text of a sistema_vora.ini that reaches s, as the store's files are written: CRLF lines, the
// password as the file holds it, and the branch section unless filial is empty.
std::string ArquivoIniCifrado(const ConnectionSettings& s, const std::string& senhaCifrada,
    const std::string& filial = "1", const std::string& fimDeLinha = "\r\n");

// The same with senha scrambled by the program's key.
std::string ArquivoIni(const ConnectionSettings& s, const std::string& senha, const std::string& filial = "1");

// Settings files with no [ip] section, whose every connection key would take its default.
struct IniSemSecaoIp {
    const char* descricao;
    std::string texto;
};
const std::vector<IniSemSecaoIp>& InisSemSecaoIp();
