#include "TextoVisivel.h"

#include <cstdio>

namespace {

std::string escape(const char* formato, unsigned codigo)
{
    char texto[8];
    std::snprintf(texto, sizeof texto, formato, codigo);
    return texto;
}

} // namespace

std::string TextoVisivel(std::string_view texto)
{
    std::string saida;
    saida.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const auto c = static_cast<unsigned char>(texto[i]);
        const auto seguinte = [&](std::size_t n) { return i + n < texto.size() ? static_cast<unsigned char>(texto[i + n]) : 0U; };
        if (c == '\n') {
            saida += "\\n";
        } else if (c == '\r') {
            saida += "\\r";
        } else if (c == '\t') {
            saida += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            saida += escape("\\x%02x", c);
        } else if (c == 0xC2 && seguinte(1) >= 0x80 && seguinte(1) <= 0x9F) {
            // The C1 controls: NEL (U+0085) breaks a line in Qt's text and in some editors.
            saida += escape("\\u%04x", seguinte(1));
            ++i;
        } else if (c == 0xE2 && seguinte(1) == 0x80 && (seguinte(2) == 0xA8 || seguinte(2) == 0xA9)) {
            // The line and paragraph separators, which Qt's text breaks at.
            saida += escape("\\u%04x", 0x2028 + (seguinte(2) - 0xA8));
            i += 2;
        } else {
            saida += static_cast<char>(c);
        }
    }
    return saida;
}
