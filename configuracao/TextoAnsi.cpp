/*
 * Converts between Windows-1252 and UTF-8 and tests whether a text is valid UTF-8. Both directions
 * pass through code points: faixa80 serves bytes 0x80 to 0x9F, and elsewhere the byte equals the
 * code point. The strict reader LerUtf8 stands behind both the test and the conversion to
 * Windows-1252, so they agree on what is malformed.
 */
#include "TextoAnsi.h"

#include <algorithm>
#include <array>

namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes Windows leaves undefined map to the C1 code points.
constexpr std::array<char32_t, 32> faixa80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void EscreverUtf8(std::string& destino, char32_t cp)
{
    if (cp < 0x80) {
        destino += static_cast<char>(cp);
    } else if (cp < 0x800) {
        destino += static_cast<char>(0xC0 | (cp >> 6));
        destino += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Nothing in Windows-1252 lies beyond the basic plane.
        destino += static_cast<char>(0xE0 | (cp >> 12));
        // 0x20AC comes out as E2 82 AC.
        destino += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        destino += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the character at i and moves i past it; empty on malformed, overlong or surrogate input.
std::optional<char32_t> LerUtf8(const std::string& texto, std::size_t& i)
{
    // Goes through unsigned char because a plain char may be negative from 0x80 up, which would
    // upset the comparisons.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(texto[k]); };
    const unsigned char primeiro = byte(i);
    if (primeiro < 0x80) {
        ++i;
        return primeiro;
    }
    // minimo is the smallest code point that needs this many bytes; a smaller result, such as 0
    // from C0 80, is an overlong form.
    std::size_t extra;
    char32_t minimo;
    if ((primeiro & 0xE0) == 0xC0) {
        extra = 1;
        minimo = 0x80;
    } else if ((primeiro & 0xF0) == 0xE0) {
        extra = 2;
        minimo = 0x800;
    } else if ((primeiro & 0xF8) == 0xF0) {
        extra = 3;
        minimo = 0x10000;
    } else {
        return std::nullopt;
    }
    // Requires the lead byte and its extra bytes to be present before they are read.
    if (texto.size() - i <= extra)
        return std::nullopt;
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra
    // bytes.
    char32_t cp = primeiro & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    // On failure i stays where it was, so a calling loop must stop on an empty result or it would
    // not end.
    i += extra + 1;
    return cp;
}

std::optional<char> CodigoCp1252(char32_t cp)
{
    // Code points 0x80 to 0x9F are left to the table, where just the five undefined bytes stand
    // for themselves.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    const auto achado = std::find(faixa80.begin(), faixa80.end(), cp);
    if (achado == faixa80.end())
        return std::nullopt;
    return static_cast<char>(0x80 + (achado - faixa80.begin()));
}

} // namespace

std::string Cp1252ParaUtf8(const std::string& ansi)
{
    std::string utf8;
    utf8.reserve(ansi.size());
    // Every byte has a code point, so this direction cannot fail. Taking c as unsigned keeps the
    // table index between 0 and 31.
    for (unsigned char c : ansi)
        EscreverUtf8(utf8, c >= 0x80 && c < 0xA0 ? faixa80[c - 0x80] : c);
    return utf8;
}

// All or nothing: one malformed sequence or one character without a Windows-1252 byte gives an
// empty optional, not a partial text.
std::optional<std::string> Utf8ParaCp1252(const std::string& utf8)
{
    std::string ansi;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto cp = LerUtf8(utf8, i);
        const auto c = cp ? CodigoCp1252(*cp) : std::nullopt;
        if (!c)
            return std::nullopt;
        ansi += *c;
    }
    return ansi;
}

bool EhUtf8Valido(const std::string& texto)
{
    // Empty and plain ASCII texts pass.
    for (std::size_t i = 0; i < texto.size();) {
        if (!LerUtf8(texto, i))
            return false;
    }
    return true;
}
