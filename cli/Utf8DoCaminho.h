#pragma once

#include <filesystem>
#include <string>

// A path as the console's messages and reports write it: UTF-8 on every system, where the
// path's own narrow form is the ANSI code page on Windows. In cli/, not platform/: it calls no
// system API, only the standard library, and the console's texts are its only users.
inline std::string Utf8DoCaminho(const std::filesystem::path& caminho)
{
    const std::u8string texto = caminho.u8string();
    return std::string(texto.begin(), texto.end());
}
