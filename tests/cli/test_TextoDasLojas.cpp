// quorvel-cli --lojas without a server: the order of a folder's stores and the progress line.
#include "Casos.h"
#include "LinhaDeProgresso.h"
#include "ListaDeLojas.h"
#include "ServidorDeTeste.h"
#include "TextoDasLojas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Each row is both the input and the expected result: the test makes one store per name and wants
// the same sequence back, so a new row must be written already sorted.
struct CasoOrdem {
    const char* descricao;
    // In the order the list is to give them.
    std::vector<std::string> nomes;
};

// Bytes settle only what is otherwise equal: "Loja 01" and "Loja 1" both count as 1 and '0' sorts
// before '1', yet "Loja 002" follows them because 2 is more than 1. Some names differ only in
// case, so the temporary folder must be on a file system that tells case apart.
const CasoOrdem kOrdens[] = {
    { "numbers by value, case and accents ignored",
        { "Loja 2", "loja 10", "Loja São João", "Loja Sao Paulo", "Loja Sul" } },
    { "a cedilla as its letter", { "Caçapava", "Cacoal", "Campo" } },
    { "accented capitals as their small letters", { "ÁGUA BRANCA", "água fria", "Ébano", "Éden" } },
    { "names equal but for case or accents by their bytes", { "LOJA A", "Loja A", "Loja Á", "loja a" } },
    { "leading zeros by their bytes, after the value", { "Loja 01", "Loja 1", "Loja 002", "Loja 10" } },
};

class OrdemDasLojas : public ::testing::TestWithParam<CasoOrdem> {};

} // namespace

TEST_P(OrdemDasLojas, StoresComeInTheOrderPeopleReadTheirNames)
{
    const std::vector<std::string>& nomes = GetParam().nomes;
    DiretorioTemporario dir;
    // Made last first: the folder's own order tells nothing.
    for (auto n = nomes.rbegin(); n != nomes.rend(); ++n)
        std::ofstream(dir.caminho() / fs::path(std::u8string(n->begin(), n->end()) + u8".ini")) << "[ip]\n";

    // Each stream above is a temporary closed at the end of its statement, so the files are
    // complete before the folder is read.
    const LeituraDasLojas leitura = LerListaDeLojas(dir.caminho());

    ASSERT_EQ(leitura.erro, "");
    std::vector<std::string> lidos;
    for (const LojaDoConsole& loja : leitura.lojas)
        lidos.push_back(loja.nome);
    // Comparing whole vectors also catches a store missing, repeated or listed with its ".ini".
    EXPECT_EQ(lidos, nomes);
}

INSTANTIATE_TEST_SUITE_P(, OrdemDasLojas, ::testing::ValuesIn(kOrdens), PelaDescricao());

namespace {

// In each row the total is the stores ended, running and still to begin, and a failed store counts
// among the ended ones: 9 ended with 1 failure and 1 running make 10.
struct CasoFalta {
    const char* descricao;
    AndamentoDasLojas andamento;
    std::string texto;
};

std::vector<milliseconds> Vezes(std::size_t n, long long ms)
{
    return std::vector<milliseconds>(n, milliseconds(ms));
}

// The shared case works out as 8 stores to begin at 1000 ms plus 4 running with 600 ms left, 10400
// ms over 4 at once, 2.6 s shown as 3 s. For the longest running store, only the 20000 ms one
// outlasted its 2000 ms, so 18 s remain, though sharing all the work among 8 would give less.
const CasoFalta kFaltas[] = {
    { "no store ended yet", { 10, 0, 0, 8, {}, Vezes(8, 2000), 2 },
        "Lojas: 0 de 10 prontas, 0 com falha, calculando o tempo que falta" },
    // Nine quick stores ended; the tenth waits for a connect that gets no answer.
    { "a store running longer than any that ended", { 10, 9, 1, 8, Vezes(9, 100), Vezes(1, 1000), 0 },
        "Lojas: 9 de 10 prontas, 1 com falha, calculando o tempo que falta" },
    { "the stores to begin and what the running ones still take, shared",
        { 16, 4, 0, 4, Vezes(4, 1000), Vezes(4, 400), 8 },
        "Lojas: 4 de 16 prontas, 0 com falha, faltam cerca de 3 s" },
    { "a running store as the ended ones that ran longer", { 3, 2, 0, 8, { milliseconds(1000), milliseconds(10000) },
                                                               Vezes(1, 5000), 0 },
        "Lojas: 2 de 3 prontas, 0 com falha, faltam cerca de 5 s" },
    { "no sooner than the longest running store", { 5, 2, 0, 8, { milliseconds(1000), milliseconds(20000) },
                                                      Vezes(1, 2000), 2 },
        "Lojas: 2 de 5 prontas, 0 com falha, faltam cerca de 18 s" },
    { "minutes", { 100, 10, 2, 2, Vezes(10, 6000), {}, 90 },
        "Lojas: 10 de 100 prontas, 2 com falha, faltam cerca de 4 min 30 s" },
    { "nothing left to run", { 5, 5, 0, 8, Vezes(5, 1000), {}, 0 }, "Lojas: 5 de 5 prontas, 0 com falha" },
};

class ProgressoDasLojas : public ::testing::TestWithParam<CasoFalta> {};

} // namespace

TEST_P(ProgressoDasLojas, TimeLeftCountsWhatIsStillToComeOrSaysItIsCalculating)
{
    EXPECT_EQ(TextoDoProgresso(GetParam().andamento), GetParam().texto);
}

INSTANTIATE_TEST_SUITE_P(, ProgressoDasLojas, ::testing::ValuesIn(kFaltas), PelaDescricao());

namespace {

struct CasoLargura {
    const char* descricao;
    std::string texto;
    std::size_t colunas;
    // At most colunas - 1 characters, since the last column stays free: ten digits at width 10
    // keep nine.
    std::string linha;
};

// Widths count characters, not UTF-8 bytes: "São João," is 11 bytes but 9 columns, so it fits in a
// width of 10.
const CasoLargura kLarguras[] = {
    { "room to spare", "Lojas: 1 de 2 prontas", 80, "Lojas: 1 de 2 prontas" },
    { "one short of the width", "123456789", 10, "123456789" },
    { "as wide as the terminal", "1234567890", 10, "123456789" },
    { "wider", "Lojas: 12 de 200 prontas, 1 com falha", 20, "Lojas: 12 de 200 pr" },
    { "accents count as one column", "São João, concluídas", 10, "São João," },
    { "never half a character", "ããããã", 3, "ãã" },
    { "one column", "Lojas", 1, "" },
};

class LarguraDoProgresso : public ::testing::TestWithParam<CasoLargura> {};

} // namespace

TEST_P(LarguraDoProgresso, TheProgressLineIsCutToTheTerminalsWidth)
{
    EXPECT_EQ(NaLargura(GetParam().texto, GetParam().colunas), GetParam().linha);
}

INSTANTIATE_TEST_SUITE_P(, LarguraDoProgresso, ::testing::ValuesIn(kLarguras), PelaDescricao());
