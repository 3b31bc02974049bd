#pragma once

#include <filesystem>
#include <string>

// Everything the program reads from sistema_vora.ini, with the documented defaults.
struct Configuracao {
    std::string servidor;     // [ip] local
    std::string banco;        // [ip] database
    std::string usuario;      // [ip] usuario
    std::string senhaCifrada; // [ip] senha, as the file holds it
    std::string codFisica;    // [FilialMatriz] CodFisica
};

// Reads the connection keys from the given section (the program's is "ip").
Configuracao LerConfiguracao(const std::filesystem::path& arquivo, const std::string& secao = "ip");

// The password that the file's "senha" text stands for. Raises ErroConversao on a text that
// is not hexadecimal.
std::string SenhaDoArquivo(const std::string& senhaCifrada);

inline constexpr const char* kArquivoIni = "sistema_vora.ini";
