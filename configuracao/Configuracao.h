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
    bool rapido = false;      // [Quorvel] rapido=1: the opt-in fast reading of the last keys
    bool descer = true;       // [Quorvel] descer=0: no counter is written lower than it is
    // [ip] tls=exigir: TLS required and the server's certificate verified, against the system's
    // authorities or [ip] tls_ca (a PEM file). Absent: no certificate check whatever the client
    // library's version, so a self-signed store server is reached as before (TLS is then used
    // only where the library starts it by itself, Connector/C 3.4 and later).
    bool exigirTls = false;
    std::string tlsCa;
};

class IniFile;

// Reads the connection keys from the given section (the program's is "ip").
Configuracao LerConfiguracao(const std::filesystem::path& arquivo, const std::string& secao = "ip");
// The same from a file already read.
Configuracao ConfiguracaoDe(const IniFile& ini, const std::string& secao = "ip");

// The password that the file's "senha" text stands for. Raises ErroConversao on a text that
// is not hexadecimal.
std::string SenhaDoArquivo(const std::string& senhaCifrada);

inline constexpr const char* kArquivoIni = "sistema_vora.ini";
