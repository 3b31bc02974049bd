/*
 * Passes each row's text through TextoVisivel and expects control characters and Unicode line
 * breaks back as escapes, everything else unchanged.
 */
#include "Casos.h"
#include "TextoVisivel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CasoVisivel {
    const char* descricao;
    std::string texto;
    std::string visto;
};

// The row with a zero byte gives its length, or the string would stop there. Literals are split
// before "b" because it would be read as another hexadecimal digit.
const CasoVisivel kVisiveis[] = {
    { "plain text with accents and a backslash", "Drogaria São João C:\\x", "Drogaria São João C:\\x" },
    { "line breaks and a tab", "a\r\nb\tc", "a\\r\\nb\\tc" },
    { "other control bytes and DEL", std::string("a\0b", 3) + "\x1F\x7F", "a\\x00b\\x1f\\x7f" },
    { "the C1 next line", "a\xC2\x85" "b", "a\\u0085b" },
    { "the line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\u2028b\\u2029" },
    { "bytes that are not UTF-8", "a\xC2", "a\xC2" },
};

class TextoVisivelDe : public ::testing::TestWithParam<CasoVisivel> {};

} // namespace

TEST_P(TextoVisivelDe, ShowsWhatBreaksOrHidesALineAsAnEscape)
{
    EXPECT_EQ(TextoVisivel(GetParam().texto), GetParam().visto);
}

INSTANTIATE_TEST_SUITE_P(, TextoVisivelDe, ::testing::ValuesIn(kVisiveis), PelaDescricao());
