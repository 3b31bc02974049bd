/*
 * Checks CifraTexto, where "E" scrambles and "D" unscrambles, and DecifraSenha, which also
 * unscrambles but turns a blank text into an empty password. Random passwords go through "E" and
 * back through both functions, which would miss a mistake made alike in both directions, so a
 * hand-built table pins the format itself. Further tables fix the messages for malformed texts and
 * tell a blank password from an untrimmed one. The offset is random, so tests of "E" check length,
 * digits and round trip, not an exact text.
 */
#include "Casos.h"
#include "ChaveSenha.h"
#include "Cifra.h"
#include "Erros.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// An empty text passes too, so callers check the size first.
bool EhHexMaiusculo(const std::string& texto)
{
    return texto.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// "abcd" with key "QRV" from offset 0x10: each pair is ((c + offset) mod 255) XOR key.
struct CasoMontado {
    std::string cifrada;
    std::string chave;
    std::string esperado;
};

// Each scrambled byte is the offset for the next character. In 1020D062, 'a' gives 0x61 + 0x10 =
// 0x71, XOR 'Q' (0x51) = 0x20; 'b' gives 0x62 + 0x20 = 0x82, XOR 'R' (0x52) = 0xD0; 'c' gives 99 +
// 208 = 307, mod 255 = 52 (0x34), XOR 'V' (0x56) = 0x62. Codes 0 and 255 are equal mod 255, hence
// the last two rows.
const CasoMontado kMontados[] = {
    { "1020D062", "QRV", "abc" },
    { "1020D06297", "QRV", "abcd" }, // the key starts over at the fourth character
    { "1020d06297", "QRV", "abcd" },
    { "1020D062979", "QRV", "abcd" }, // odd length: the last character is never read
    { "1020D", "QRV", "a" },
    { "102", "QRV", "C" }, // three characters: the third reads as one digit, 0x02
    { "1041", "QRV", "\xFF" }, // code 0 comes back as 255
    { "FF51", "QRV", "\xFF" }, // code 255 at offset 255
};

class CifraMontada : public ::testing::TestWithParam<CasoMontado> {};

struct CasoRuim {
    const char* descricao;
    std::string cifrada;
    std::string mensagem;
};

// The message quotes the offending pair after the '$', wherever it stands: "-100" fails on its
// offset, "1020D062  " only after three good characters, which are lost.
const CasoRuim kRuins[] = {
    { "empty", "", "'$' is not a valid integer value" },
    { "one character", "A", "'$' is not a valid integer value" },
    { "the offset alone", "0A", "'$' is not a valid integer value" },
    { "a pair of letters", "0AZZ", "'$ZZ' is not a valid integer value" },
    { "an offset of letters", "ZZ00", "'$ZZ' is not a valid integer value" },
    { "a letter in the second pair", "102G", "'$2G' is not a valid integer value" },
    { "a letter as the last character", "10G", "'$G' is not a valid integer value" },
    { "a plus sign", "0A+1", "'$+1' is not a valid integer value" },
    { "a minus sign", "-100", "'$-1' is not a valid integer value" },
    { "a leading blank", " 1020D062", "'$ 1' is not a valid integer value" },
    { "a pair of blanks", "1020D062  ", "'$  ' is not a valid integer value" },
};

class CifraRuim : public ::testing::TestWithParam<CasoRuim> {};

struct CasoSenha {
    const char* descricao;
    std::string senha;
    std::string esperado;
};

// Control characters and byte 0 count as blank too. The row with NUL passes its length, 4, or the
// string would end before that byte.
const CasoSenha kSenhas[] = {
    { "empty", "", "" },
    { "blanks", "   ", "" },
    { "tab and line breaks", "\t\r\n ", "" },
    { "control characters and NUL", std::string("\x01\x1F \0", 4), "" },
    { "a password", "1020D062", "abc" },
    { "a trailing blank", "1020D062 ", "abc" }, // odd length, so the blank is never read
};

class CifraDaSenha : public ::testing::TestWithParam<CasoSenha> {};

} // namespace

TEST(Cifra, ScrambledPasswordsComeBackUnchanged)
{
    std::mt19937 gerador(20240611);
    // Code 0 is left out because it would come back as 255 and break the round trip.
    std::uniform_int_distribution<int> codigo(1, 255);
    std::uniform_int_distribution<int> tamanho(1, 40);
    for (const std::string& chave : { ChaveSenha(), std::string("K"), std::string("\xFF\x01"), std::string("QRV"),
             std::string("a\x80Z9"), std::string("CHAVE") }) {
        for (int i = 0; i < 2000; ++i) {
            std::string senha(static_cast<std::size_t>(tamanho(gerador)), '\0');
            for (char& c : senha)
                c = static_cast<char>(codigo(gerador));
            const std::string cifrada = CifraTexto("E", senha, chave);
            ASSERT_EQ(cifrada.size(), 2 + 2 * senha.size());
            ASSERT_TRUE(EhHexMaiusculo(cifrada)) << cifrada;
            // The offset does not follow the seed above, so a failure prints the scrambled text to
            // unscramble again.
            ASSERT_EQ(CifraTexto("D", cifrada, chave), senha) << cifrada;
            ASSERT_EQ(DecifraSenha(cifrada, chave), senha) << cifrada;
        }
    }
}

TEST(Cifra, OffsetIsDrawnAnewForEachCall)
{
    std::set<std::string> offsets;
    for (int i = 0; i < 64; ++i) {
        const std::string cifrada = CifraTexto("E", "", ChaveSenha());
        ASSERT_EQ(cifrada.size(), 2u);
        ASSERT_TRUE(EhHexMaiusculo(cifrada)) << cifrada;
        offsets.insert(cifrada);
    }
    // Repeats among the 64 are allowed; the test fails only if they are all the same.
    EXPECT_GT(offsets.size(), 1u);
}

TEST_P(CifraMontada, UnscramblesHandBuiltTexts)
{
    const CasoMontado& c = GetParam();
    EXPECT_EQ(CifraTexto("D", c.cifrada, c.chave), c.esperado) << c.cifrada;
}

// Named by the scrambled text.
INSTANTIATE_TEST_SUITE_P(, CifraMontada, ::testing::ValuesIn(kMontados),
    [](const auto& info) { return NomeDoCaso(info.param.cifrada); });

TEST(Cifra, CharacterZeroComesBackAs255)
{
    const std::string cifrada = CifraTexto("E", std::string("a\0b", 3), ChaveSenha());
    // The literal is split because \xFFb would read as one longer hexadecimal escape.
    EXPECT_EQ(CifraTexto("D", cifrada, ChaveSenha()), "a\xFF" "b");
}

TEST_P(CifraRuim, BadPairsRaiseTheConversionError)
{
    const CasoRuim& c = GetParam();
    try {
        (void)CifraTexto("D", c.cifrada, "QRV");
        ADD_FAILURE() << "accepted '" << c.cifrada << "'";
    } catch (const ErroConversao& e) {
        EXPECT_EQ(std::string(e.what()), c.mensagem) << c.cifrada;
    }
}

INSTANTIATE_TEST_SUITE_P(, CifraRuim, ::testing::ValuesIn(kRuins), PelaDescricao());

TEST(Cifra, OnlyUpperCaseActionsAreKnown)
{
    for (const std::string acao : { "e", "d", "", "X", "EE", " E", "D " }) {
        EXPECT_EQ(CifraTexto(acao, "1020D062", "QRV"), "") << acao;
        // On an empty text "D" would raise the error and "E" would return an offset, so the empty
        // result shows that neither ran.
        EXPECT_EQ(CifraTexto(acao, "", "QRV"), "") << acao;
    }
}

TEST_P(CifraDaSenha, DecifraSenhaSkipsBlankTextsButReadsTheRestUntrimmed)
{
    const CasoSenha& c = GetParam();
    EXPECT_EQ(DecifraSenha(c.senha, "QRV"), c.esperado) << c.senha;
}

INSTANTIATE_TEST_SUITE_P(, CifraDaSenha, ::testing::ValuesIn(kSenhas), PelaDescricao());

TEST(Cifra, DecifraSenhaReadsALeadingBlankUntrimmed)
{
    EXPECT_THROW((void)DecifraSenha(" 1020D062", "QRV"), ErroConversao);
}
