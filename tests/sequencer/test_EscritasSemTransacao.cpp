// Writes that a table cannot roll back, and the opt-in that never lowers a counter: what the
// server holds after a run, in both modes, against what the run reports of it.
#include "CaixaSimulado.h"
#include "Casos.h"
#include "DoisModos.h"
#include "Fixture.h"
#include "Tabelas.h"

#include <iostream>
#include <set>

namespace {

// The entries that the run's observer reports as written, and those a run left changed on the server.
std::set<std::string> Gravadas(const Desfecho& d)
{
    std::set<std::string> saida;
    // A call counts when it starts with "tabela: " and holds " gravado "; the name runs from
    // offset 8 to the next space. "tabela: clientes mantido sequenciador/clientes 10 -> 4 " is
    // left out, since a kept counter is no write.
    for (const std::string& c : d.chamadas) {
        if (c.rfind("tabela: ", 0) == 0 && c.find(" gravado ") != std::string::npos)
            saida.insert(c.substr(8, c.find(' ', 8) - 8));
    }
    return saida;
}

// Compares whole rows such as "sequenciador: clientes=4" and gives back the entry's name, the part
// between ": " and "=". The table's name is dropped, so an entry changed in both sequenciador and
// sequenciador64 counts once.
std::set<std::string> Mudadas(const std::vector<std::string>& antes, const std::vector<std::string>& depois)
{
    std::set<std::string> saida;
    // Rows only in depois: entries added, or holding another value than before.
    for (const std::string& linha : depois) {
        if (std::find(antes.begin(), antes.end(), linha) == antes.end())
            saida.insert(linha.substr(linha.find(": ") + 2, linha.find('=') - linha.find(": ") - 2));
    }
    // Rows only in antes: this pass is what finds an entry that was deleted. A changed value turns
    // up in both passes, and the set keeps its name once.
    for (const std::string& linha : antes) {
        if (std::find(depois.begin(), depois.end(), linha) == depois.end())
            saida.insert(linha.substr(linha.find(": ") + 2, linha.find('=') - linha.find(": ") - 2));
    }
    return saida;
}

// clientes gives 4, dependentes 123456 (too long for a varchar(5)), produto 9, empresa 5.
const std::vector<std::string> kTabelas = {
    "create table clientes (clientes_id bigint primary key)",
    "insert into clientes values (4001)",
    "create table dependentes (dependentes_id bigint primary key)",
    "insert into dependentes values (123456001)",
    "create table produto (produto_id bigint primary key)",
    "insert into produto values (9001)",
    "create table empresa (empresa_id bigint primary key)",
    "insert into empresa values (5001)",
};

// One starting state of the dependentes entry on one storage engine, with what must be left of it
// after its write is cut short by the column.
struct CasoAjustado {
    const char* descricao;
    const char* motor;
    // The dependentes entry before the run, as an insert's value; nullptr for none.
    const char* dependentes;
    // What the error says after the server's warning, and the entry's row after the run.
    std::string fimDaMensagem;
    // Empty where no dependentes row may be left; the test then checks for its absence instead of
    // looking for a row.
    std::string linhaDepois;
};

// The quoted case passes through two levels of escapes: the C++ literal gives the SQL text
// '9"\\9', which the server stores as the four characters 9"\9. They fit the varchar(5), so the
// old value itself is whole, and writing it back without escaping it again would change it.
const CasoAjustado kAjustados[] = {
    { "MyISAM: the old value is written back", "MyISAM", "'99999'",
        ". A tabela sequenciador (MyISAM) não desfaz escritas: a entrada dependentes voltou ao valor que tinha, 99999",
        "sequenciador: dependentes=99999" },
    { "MyISAM: a null old value is written back", "MyISAM", "NULL",
        ". A tabela sequenciador (MyISAM) não desfaz escritas: a entrada dependentes voltou ao valor que tinha, NULL",
        "sequenciador: dependentes=NULL" },
    { "MyISAM: an old value with a quote and a backslash is written back as it was", "MyISAM", "'9\"\\\\9'",
        ". A tabela sequenciador (MyISAM) não desfaz escritas: a entrada dependentes voltou ao valor que tinha, 9\"\\9",
        "sequenciador: dependentes=9\"\\9" },
    { "MyISAM: an entry that was not there is removed", "MyISAM", nullptr,
        ". A tabela sequenciador (MyISAM) não desfaz escritas: a entrada dependentes, que não existia, foi apagada", "" },
    { "InnoDB: the transaction rolls the write back", "InnoDB", "'99999'", "", "sequenciador: dependentes=99999" },
};

class EscritaAjustada : public BancoConectado, public ::testing::WithParamInterface<CasoAjustado> {};

} // namespace

TEST_P(EscritaAjustada, TheRunStopsWithTheWarningAndTheEntryHoldsWhatItHeldInBothModes)
{
    const CasoAjustado& c = GetParam();
    // The five-character sequencia is what makes the run fail: 4, 9 and 5 fit in it, while the
    // 123456 of dependentes does not.
    banco.exec({ std::string("create table sequenciador (nome_arquivo varchar(60) primary key, sequencia varchar(5)) engine=")
            + c.motor,
        std::string("create table sequenciador64 (nome_arquivo varchar(60) primary key, sequencia varchar(5)) engine=")
            + c.motor,
        "insert into sequenciador values ('clientes', '1'), ('produto', '7'), ('empresa', '3')" });
    // With nullptr no row is inserted at all, which is a different case from a row whose sequencia
    // is NULL.
    if (c.dependentes)
        banco.exec({ std::string("insert into sequenciador values ('dependentes', ") + c.dependentes + ")" });
    banco.exec(kTabelas);
    // Outside strict mode the server stores the value cut short and only warns, so a wrong value
    // really reaches the table and has to be undone. In strict mode the write would be refused and
    // there would be nothing to put back. The setting belongs to dm's session, so it has to be
    // made on that connection.
    dm.ExecutaSQL("set session sql_mode = ''", true);
    DoisModos modos(banco, dm, diario);
    // Both modes' outcomes are compared with this one snapshot, so each has to start from these
    // same rows.
    const std::vector<std::string> antes = modos.Sequenciadores();

    const auto [especificado, rapido] = modos.AtualizarNosDois(1);
    for (const Desfecho* d : { &especificado, &rapido }) {
        SCOPED_TRACE(d == &rapido ? "fast mode" : "default mode");
        // The server's warning comes first, then the case's ending; for InnoDB that ending is
        // empty, as the rollback leaves nothing more to tell.
        EXPECT_EQ(d->erro, "Data truncated for column 'sequencia' at row 1" + c.fimDaMensagem);
        EXPECT_FALSE(d->concluida);
        // Only clientes changed, and that is what the run reports as written.
        EXPECT_EQ(Mudadas(antes, d->sequenciadores), std::set<std::string> { "clientes" });
        // clientes goes from 1 to 4 and stays so although the run fails later, on InnoDB too: the
        // rollback for dependentes does not reach back to it. produto (7, data gives 9) and
        // empresa (3, data gives 5) keep their old values because the run stops before them.
        EXPECT_EQ(Gravadas(*d), std::set<std::string> { "clientes" });
        const bool temLinha = std::find(d->sequenciadores.begin(), d->sequenciadores.end(), c.linhaDepois)
            != d->sequenciadores.end();
        // Where the entry did not exist before, a row left behind would show up among the changed
        // ones, so its absence there proves the removal.
        if (!c.linhaDepois.empty())
            EXPECT_TRUE(temLinha) << ::testing::PrintToString(d->sequenciadores);
        else
            EXPECT_EQ(Mudadas(antes, d->sequenciadores).count("dependentes"), 0U);
    }
    EsperarIguais(especificado, rapido);
}

INSTANTIATE_TEST_SUITE_P(, EscritaAjustada, ::testing::ValuesIn(kAjustados), PelaDescricao());

namespace {

struct CasoSemDescer {
    const char* descricao;
    const char* motor;
};

// The expectations are the same for both engines: a counter that is kept is not written, so there
// is nothing to roll back.
const CasoSemDescer kSemDescer[] = { { "InnoDB", "InnoDB" }, { "MyISAM", "MyISAM" } };

class SemDescer : public BancoConectado, public ::testing::WithParamInterface<CasoSemDescer> {};

} // namespace

TEST_P(SemDescer, ACounterTheDataWouldLowerIsKeptAndSaidSoAndTheRunGoesOn)
{
    banco.exec({ std::string(kCriaSequenciador) + " engine=" + GetParam().motor,
        std::string(kCriaSequenciador64) + " engine=" + GetParam().motor,
        // clientes would go from 10 to 4; dependentes from 1 up to 123456; produto from 9 to 9.
        "insert into sequenciador values ('clientes', '10'), ('dependentes', '1'), ('produto', '9')" });
    banco.exec(kTabelas);
    DoisModos modos(banco, dm, diario);
    // Has to be set before the runs below; the clientes counter would otherwise drop from 10 to 4.
    modos.permitirDescer = false;
    const auto [especificado, rapido] = modos.AtualizarNosDois(1);
    for (const Desfecho* d : { &especificado, &rapido }) {
        SCOPED_TRACE(d == &rapido ? "fast mode" : "default mode");
        EXPECT_EQ(d->erro, "(nothing raised)");
        EXPECT_TRUE(d->concluida);
        const std::vector<std::string> linhas = d->linhas();
        // produto, where the data gives the same 9 it already holds, is told of as updated: only a
        // counter above the data's value is kept.
        const std::vector<std::string> esperadas = { "Tabela mantida: CLIENTES",
            "Valor mantido: 10, acima do que os dados dão (4)", "", "Tabela atualizada: DEPENDENTES",
            "Valor atualizado: 123456", "", "Tabela atualizada: PRODUTO", "Valor atualizado: 9", "" };
        // Stops the test here if there are too few lines, since the range below skips two lines
        // and then reads nine; with fewer than eleven it would run past the end.
        ASSERT_GE(linhas.size(), esperadas.size() + 2);
        EXPECT_EQ(std::vector<std::string>(linhas.begin() + 2, linhas.begin() + 2 + static_cast<long>(esperadas.size())),
            esperadas);
        EXPECT_NE(std::find(d->chamadas.begin(), d->chamadas.end(),
                      "tabela: clientes mantido sequenciador/clientes 10 -> 4 "),
            d->chamadas.end());
        // empresa had no row before the run; its 5 shows that the run went on past the kept
        // counter to the last table and added the missing entry.
        EXPECT_EQ(d->sequenciadores,
            (std::vector<std::string> { "sequenciador: clientes=10", "sequenciador: dependentes=123456",
                "sequenciador: empresa=5", "sequenciador: produto=9" }));
    }
    EsperarIguais(especificado, rapido);
}

INSTANTIATE_TEST_SUITE_P(, SemDescer, ::testing::ValuesIn(kSemDescer), PelaDescricao());

namespace {

// Four tills selling in autocommit, each on a counter of its own, while runs follow one another.
class QuatroCaixas : public BancoConectado {
protected:
    void SetUp() override
    {
        BancoConectado::SetUp();
        banco.exec(SequenciadoresCom("bigint"));
        for (const char* tabela : kTabelasDosCaixas) {
            const std::string t = tabela;
            // Ids are the number times 1000 plus 1, so the highest is 20000001, and 20000001 div
            // 1000 gives the 20000 put in the counter: data and counter agree at the start.
            banco.exec({ "create table " + t + " (" + t + "_id bigint primary key)",
                "insert into " + t + " select seq * 1000 + 1 from (" + NumerosAte(20000) + ") numeros",
                "insert into sequenciador values ('" + t + "', 20000)" });
        }
        dm.AbreSequenciador(true);
    }

    // Duplicate keys the tills met over so many runs in the mode, from counters that match the data.
    long Duplicadas(int runs, bool rapido, bool permitirDescer)
    {
        // Sales and runs of an earlier call may have left a counter apart from its table, so each
        // is set again from the highest id before any till starts.
        for (const char* tabela : kTabelasDosCaixas) {
            const std::string t = tabela;
            banco.exec({ "update sequenciador set sequencia = (select max(" + t + "_id) div 1000 from " + t
                + ") where nome_arquivo = '" + t + "'" });
        }
        std::vector<std::unique_ptr<CaixaSimulado>> caixas;
        for (const char* tabela : kTabelasDosCaixas) {
            OpcoesDoCaixa opcoes;
            opcoes.tabela = tabela;
            // The pause before the insert matters: a till may hold a number whose row is not there
            // yet. With the counter at 20005 and the newest row at 20004, lowering it to 20004
            // would give out 20005 a second time.
            opcoes.periodo = std::chrono::milliseconds(2);
            opcoes.antesDaInsercao = std::chrono::milliseconds(3);
            caixas.push_back(std::make_unique<CaixaSimulado>(banco.settings(), opcoes));
        }
        for (int i = 0; i < runs; ++i) {
            RegistroDeTeste registro;
            TAtualizacaoSequenciador atualizacao(dm, 1, registro, diario);
            atualizacao.UsarModoRapido(rapido);
            atualizacao.PermitirDescer(permitirDescer);
            // A till moving a counter during its table's reading stops a run; the next one goes on.
            MensagemDe([&] { atualizacao.Executar(OpcaoNlanc::NaoAjustar); });
        }
        long duplicadas = 0;
        // The tills are stopped only after the last run, and each before its totals are read, so
        // that the counts no longer move.
        for (auto& caixa : caixas) {
            caixa->Parar();
            duplicadas += caixa->duplicadas();
            EXPECT_EQ(caixa->falhas(), 0) << caixa->ultimaFalha();
            // Without a single sale, a count of zero duplicates would prove nothing.
            EXPECT_GT(caixa->vendas(), 0);
        }
        return duplicadas;
    }

    // Each name serves as the table, as the prefix of its id column and as the nome_arquivo of its
    // counter, so a name added here needs no other change in the set-up.
    static constexpr const char* kTabelasDosCaixas[] = { "clientes", "dependentes", "produto", "empresa" };
};

} // namespace

TEST_F(QuatroCaixas, WithoutLoweringNoTillEverMeetsADuplicateKeyInEitherMode)
{
    for (const bool rapido : { false, true }) {
        const long semDescer = Duplicadas(25, rapido, false);
        // Printed for comparison and not checked: whether a lowered counter meets a sale in
        // progress depends on timing, so no number of duplicates can be demanded.
        const long comDescer = Duplicadas(25, rapido, true);
        std::cout << (rapido ? "fast mode" : "default mode") << ", 4 tills, 25 runs: " << comDescer
                  << " duplicate keys, " << semDescer << " with counters never lowered\n";
        EXPECT_EQ(semDescer, 0) << (rapido ? "fast mode" : "default mode");
    }
}
