/*
 * Checks the two table lists at fixed positions, their names for repeats, and which names count as
 * PAF tables.
 */
#include "Casos.h"
#include "Catalogo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(Catalogo, ListsHoldTheirNamesOnceInOrder)
{
    EXPECT_EQ(Tabelas.front(), "clientes");
    EXPECT_EQ(Tabelas[49], "paf_req25_r06");
    EXPECT_EQ(Tabelas.back(), "saldo_credito_icms");
    EXPECT_EQ(Tabelas64.front(), "transacao_cart_pbm");
    EXPECT_EQ(Tabelas64.back(), "orcament");

    std::set<std::string_view> nomes(Tabelas.begin(), Tabelas.end());
    nomes.insert(Tabelas64.begin(), Tabelas64.end());
    // A set drops repeats, so a name listed twice, in one list or across both, would make it
    // smaller than the total.
    EXPECT_EQ(nomes.size(), kTotalDeTabelas);

    std::vector<std::string_view> paf;
    for (auto nome : Tabelas)
        if (TabelaPaf(nome))
            paf.push_back(nome);
    // Catalogue order, not numeric: r07 comes before r06 and r02 is last.
    EXPECT_EQ(paf, (std::vector<std::string_view> { "paf_req25_r04", "paf_req25_r07", "paf_req25_r06", "paf_req25_r02" }));
    for (auto nome : Tabelas64)
        EXPECT_FALSE(TabelaPaf(nome)) << nome;
}

namespace {

using Nome = std::pair<const char*, bool>;

// Letter case is ignored and "Paf" alone is enough, while "pa" is too short. A "paf" further
// inside the name does not count.
const Nome kNomes[] = {
    { "PAF_x", true }, { "Paf", true }, { "paf", true }, { "pa", false }, { "", false }, { "xpaf_req25", false },
    { "tabela_paf", false },
};

class CatalogoPaf : public ::testing::TestWithParam<Nome> {};

} // namespace

TEST_P(CatalogoPaf, TabelaPafLooksOnlyAtTheStart)
{
    const auto& [nome, esperado] = GetParam();
    EXPECT_EQ(TabelaPaf(nome), esperado) << nome;
}

// Named by the table name; the empty one is "vazio".
INSTANTIATE_TEST_SUITE_P(, CatalogoPaf, ::testing::ValuesIn(kNomes),
    [](const auto& info) { return NomeDoCaso(info.param.first); });
