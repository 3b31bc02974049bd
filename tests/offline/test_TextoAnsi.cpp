/*
 * Checks the conversion between Windows-1252 and UTF-8 in both directions, and the UTF-8
 * validator. Tables give chosen characters and malformed sequences, while a loop takes all 256
 * bytes there and back. The two sides meet in one rule: a text the validator refuses has no
 * Windows-1252 form either.
 */
#include "Casos.h"
#include "TextoAnsi.h"

#include <gtest/gtest.h>

namespace {

struct CasoConversao {
    const char* descricao;
    std::string ansi;
    std::string utf8;
};

const CasoConversao kConversoes[] = {
    { "empty", "", "" },
    { "ASCII", "senha 123", "senha 123" },
    { "cedilla and tilde", "\xE7\xE3o", "\xC3\xA7\xC3\xA3o" }, // ção
    { "euro sign", "\x80", "\xE2\x82\xAC" }, // €
    { "Y with diaeresis", "\x9F", "\xC5\xB8" }, // Ÿ
    { "undefined 0x81", "\x81", "\xC2\x81" }, // undefined in Windows-1252, kept as the C1 control
    { "no-break space and y with diaeresis", "\xA0\xFF", "\xC2\xA0\xC3\xBF" },
};

class TextoAnsiConvertido : public ::testing::TestWithParam<CasoConversao> {};

struct CasoUtf8 {
    const char* descricao;
    std::string texto;
    bool valido;
};

// Some rows sit on either side of a limit: ED 9F BF is U+D7FF, and ED A0 80 is U+D800, the first
// surrogate. An overlong form uses more bytes than needed: C0 AF would decode to 0x2F, a slash,
// which takes one byte.
const CasoUtf8 kTextosUtf8[] = {
    { "empty", "", true },
    { "U+D7FF, just below the surrogates", "\xED\x9F\xBF", true },
    { "U+E000", "\xEE\x80\x80", true },
    { "U+10FFFF", "\xF4\x8F\xBF\xBF", true },
    { "Windows-1252 text", "Jo\xE3o", false },
    { "cut short after a lead of two", "\xC3", false },
    { "cut short after a lead of three", "\xE2\x82", false },
    { "continuation without a lead", "\x80", false },
    { "a lead followed by ASCII", "\xC3\x28", false },
    { "overlong in two bytes", "\xC0\xAF", false },
    { "overlong in three bytes", "\xE0\x80\xAF", false },
    { "overlong in four bytes", "\xF0\x80\x80\xAF", false },
    { "surrogate", "\xED\xA0\x80", false },
    { "beyond U+10FFFF", "\xF4\x90\x80\x80", false },
    { "a lead of five", "\xF8\x88\x80\x80\x80", false },
    { "0xFF", "\xFF", false },
};

class TextoAnsiUtf8 : public ::testing::TestWithParam<CasoUtf8> {};

} // namespace

TEST_P(TextoAnsiConvertido, ConvertsBothWays)
{
    const CasoConversao& c = GetParam();
    EXPECT_EQ(Cp1252ParaUtf8(c.ansi), c.utf8) << c.ansi;
    EXPECT_EQ(Utf8ParaCp1252(c.utf8), c.ansi) << c.ansi;
}

INSTANTIATE_TEST_SUITE_P(, TextoAnsiConvertido, ::testing::ValuesIn(kConversoes), PelaDescricao());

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
    // U+0080 and U+009F have no byte because 0x80 and 0x9F stand for the euro sign and Y with
    // diaeresis. In the last text one emoji refuses the whole, though "a" alone would convert.
    for (const std::string utf8 : { "\xE6\x97\xA5", "\xC2\x80", "\xC2\x9F", "a\xF0\x9F\x98\x80" }) {
        EXPECT_TRUE(EhUtf8Valido(utf8)) << utf8;
        EXPECT_EQ(Utf8ParaCp1252(utf8), std::nullopt) << utf8;
    }
}

TEST_P(TextoAnsiUtf8, ValidatesUtf8Strictly)
{
    const CasoUtf8& c = GetParam();
    EXPECT_EQ(EhUtf8Valido(c.texto), c.valido) << c.texto;
    // Valid texts are left out because they may still lack a Windows-1252 form, as U+10FFFF does.
    if (!c.valido) {
        EXPECT_EQ(Utf8ParaCp1252(c.texto), std::nullopt) << c.texto;
    }
}

INSTANTIATE_TEST_SUITE_P(, TextoAnsiUtf8, ::testing::ValuesIn(kTextosUtf8), PelaDescricao());
