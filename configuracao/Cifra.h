#pragma once

#include <string>

// Keyed, randomly seeded byte scrambler of the settings file's password.
// Texts are 8-bit (Windows-1252); the scrambled form is upper-case hexadecimal.
// Acao is "E" (scramble) or "D" (unscramble); any other action gives the empty text.
std::string CifraTexto(const std::string& Acao, const std::string& Origem, const std::string& Chave);

// Unscrambles the "senha" text; blanks and control characters alone give the empty password.
std::string DecifraSenha(const std::string& Origem, const std::string& Chave);
