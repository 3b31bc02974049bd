#include "ChaveSenha.h"
#include "Cifra.h"
#include "Erros.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

bool EhHexMaiusculo(const std::string& texto)
{
    return texto.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

} // namespace

TEST(Cifra, ScrambledPasswordsComeBackUnchanged)
{
    std::mt19937 gerador(20240611);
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
    EXPECT_GT(offsets.size(), 1u);
}

TEST(Cifra, UnscramblesHandBuiltTexts)
{
    // "abcd" with key "QRV" from offset 0x10: each pair is ((c + offset) mod 255) XOR key.
    struct Caso {
        std::string cifrada;
        std::string chave;
        std::string esperado;
    };
    const Caso casos[] = {
        { "1020D062", "QRV", "abc" },
        { "1020D06297", "QRV", "abcd" }, // the key starts over at the fourth character
        { "1020d06297", "QRV", "abcd" },
        { "1020D062979", "QRV", "abcd" }, // odd length: the last character is never read
        { "1020D", "QRV", "a" },
        { "102", "QRV", "C" }, // three characters: the third reads as one digit, 0x02
        { "1041", "QRV", "\xFF" }, // code 0 comes back as 255
        { "FF51", "QRV", "\xFF" }, // code 255 at offset 255
    };
    for (const auto& c : casos)
        EXPECT_EQ(CifraTexto("D", c.cifrada, c.chave), c.esperado) << c.cifrada;
}

TEST(Cifra, CharacterZeroComesBackAs255)
{
    const std::string cifrada = CifraTexto("E", std::string("a\0b", 3), ChaveSenha());
    EXPECT_EQ(CifraTexto("D", cifrada, ChaveSenha()), "a\xFF" "b");
}

TEST(Cifra, BadPairsRaiseTheConversionError)
{
    struct Caso {
        std::string cifrada;
        std::string mensagem;
    };
    const Caso casos[] = {
        { "", "'$' is not a valid integer value" },
        { "A", "'$' is not a valid integer value" },
        { "0A", "'$' is not a valid integer value" },
        { "0AZZ", "'$ZZ' is not a valid integer value" },
        { "ZZ00", "'$ZZ' is not a valid integer value" },
        { "102G", "'$2G' is not a valid integer value" },
        { "10G", "'$G' is not a valid integer value" },
        { "0A+1", "'$+1' is not a valid integer value" },
        { "-100", "'$-1' is not a valid integer value" },
        { " 1020D062", "'$ 1' is not a valid integer value" },
        { "1020D062  ", "'$  ' is not a valid integer value" },
    };
    for (const auto& c : casos) {
        try {
            (void)CifraTexto("D", c.cifrada, "QRV");
            ADD_FAILURE() << "accepted '" << c.cifrada << "'";
        } catch (const ErroConversao& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem) << c.cifrada;
        }
    }
}

TEST(Cifra, OnlyUpperCaseActionsAreKnown)
{
    for (const std::string acao : { "e", "d", "", "X", "EE", " E", "D " }) {
        EXPECT_EQ(CifraTexto(acao, "1020D062", "QRV"), "") << acao;
        EXPECT_EQ(CifraTexto(acao, "", "QRV"), "") << acao;
    }
}

TEST(Cifra, DecifraSenhaSkipsBlankTextsButReadsTheRestUntrimmed)
{
    struct Caso {
        std::string senha;
        std::string esperado;
    };
    const Caso casos[] = {
        { "", "" },
        { "   ", "" },
        { "\t\r\n ", "" },
        { std::string("\x01\x1F \0", 4), "" },
        { "1020D062", "abc" },
        { "1020D062 ", "abc" }, // odd length, so the blank is never read
    };
    for (const auto& c : casos)
        EXPECT_EQ(DecifraSenha(c.senha, "QRV"), c.esperado) << c.senha;
    EXPECT_THROW((void)DecifraSenha(" 1020D062", "QRV"), ErroConversao);
}
