#pragma once

#include <optional>
#include <string>

// Windows-1252, the 8-bit text of the store's settings files, to and from UTF-8.
std::string Cp1252ParaUtf8(const std::string& ansi);
// Empty when some character has no Windows-1252 form.
std::optional<std::string> Utf8ParaCp1252(const std::string& utf8);
bool EhUtf8Valido(const std::string& texto);
