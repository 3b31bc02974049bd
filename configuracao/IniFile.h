#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

// Reads an INI file as the Windows profile functions do: section and key names
// without regard to case, blanks around values trimmed, first occurrence wins,
// CRLF or LF, a leading UTF-8 byte-order mark ignored. A missing or unreadable
// file reads as empty, so every key gives its default.
// Values come back as UTF-8: a file that is not valid UTF-8 is read as Windows-1252.
class IniFile {
public:
    explicit IniFile(const std::filesystem::path& arquivo);

    std::string ReadString(const std::string& secao, const std::string& chave, const std::string& padrao) const;
    // The file has a header for this section (without regard to case), with keys or not.
    bool TemSecao(const std::string& secao) const;

private:
    struct Entrada {
        std::string secao;
        std::string chave;
        std::string valor;
    };
    std::vector<Entrada> entradas_;
    std::set<std::string> secoes_;
};
