#include "TextoAnsi.h"

#include <gtest/gtest.h>

TEST(TextoAnsi, ConvertsBothWays)
{
    struct Caso {
        std::string ansi;
        std::string utf8;
    };
    const Caso casos[] = {
        { "", "" },
        { "senha 123", "senha 123" },
        { "\xE7\xE3o", "\xC3\xA7\xC3\xA3o" }, // ção
        { "\x80", "\xE2\x82\xAC" }, // €
        { "\x9F", "\xC5\xB8" }, // Ÿ
        { "\x81", "\xC2\x81" }, // undefined in Windows-1252, kept as the C1 control
        { "\xA0\xFF", "\xC2\xA0\xC3\xBF" },
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Cp1252ParaUtf8(c.ansi), c.utf8) << c.ansi;
        EXPECT_EQ(Utf8ParaCp1252(c.utf8), c.ansi) << c.ansi;
    }
}

TEST(TextoAnsi, EveryByteRoundTrips)
{
    for (int b = 0; b < 256; ++b) {
        const std::string ansi(1, static_cast<char>(b));
        const std::string utf8 = Cp1252ParaUtf8(ansi);
        EXPECT_TRUE(EhUtf8Valido(utf8)) << b;
        EXPECT_EQ(Utf8ParaCp1252(utf8), ansi) << b;
    }
}

TEST(TextoAnsi, CharactersOutsideWindows1252HaveNoForm)
{
    for (const std::string utf8 : { "\xE6\x97\xA5", "\xC2\x80", "\xC2\x9F", "a\xF0\x9F\x98\x80" }) {
        EXPECT_TRUE(EhUtf8Valido(utf8)) << utf8;
        EXPECT_EQ(Utf8ParaCp1252(utf8), std::nullopt) << utf8;
    }
}

TEST(TextoAnsi, ValidatesUtf8Strictly)
{
    struct Caso {
        std::string texto;
        bool valido;
    };
    const Caso casos[] = {
        { "", true },
        { "\xED\x9F\xBF", true }, // U+D7FF, just below the surrogates
        { "\xEE\x80\x80", true }, // U+E000
        { "\xF4\x8F\xBF\xBF", true }, // U+10FFFF
        { "Jo\xE3o", false }, // Windows-1252 text
        { "\xC3", false }, // cut short
        { "\xE2\x82", false },
        { "\x80", false }, // continuation without a lead
        { "\xC3\x28", false },
        { "\xC0\xAF", false }, // overlong
        { "\xE0\x80\xAF", false },
        { "\xF0\x80\x80\xAF", false },
        { "\xED\xA0\x80", false }, // surrogate
        { "\xF4\x90\x80\x80", false }, // beyond U+10FFFF
        { "\xF8\x88\x80\x80\x80", false },
        { "\xFF", false },
    };
    for (const auto& c : casos) {
        EXPECT_EQ(EhUtf8Valido(c.texto), c.valido) << c.texto;
        if (!c.valido) {
            EXPECT_EQ(Utf8ParaCp1252(c.texto), std::nullopt) << c.texto;
        }
    }
}
