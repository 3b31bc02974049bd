/*
 * Takes a DataSet from closed to open, refreshed and closed again, and through a statement with a
 * bound parameter. The closed case needs no server; the others fill a table t through BancoDeTeste
 * and read it over a Connection of their own, opened before the DataSet uses it.
 */
#include "DataSet.h"
#include "Erros.h"
#include "ServidorDeTeste.h"

#include <gtest/gtest.h>

TEST(DataSet, ClosedReadsEmptyCountsZeroAndRefusesToMove)
{
    DataSet qseq("QSeq");
    EXPECT_TRUE(qseq.field("nome_arquivo").isEmpty());
    EXPECT_EQ(qseq.recordCount(), 0U);
    EXPECT_TRUE(qseq.eof());
    for (auto mover : { &DataSet::first, &DataSet::next, &DataSet::refresh }) {
        try {
            (qseq.*mover)();
            ADD_FAILURE() << "moved a closed data set";
        } catch (const ErroGeral& e) {
            EXPECT_STREQ(e.what(), "QSeq: Cannot perform this operation on a closed dataset");
        }
    }
}

TEST(DataSet, WalksRowsAndRefreshRunsTheStatementAgain)
{
    BancoDeTeste banco;
    banco.exec({ "create table t (Id int, Nome varchar(10))", "insert into t values (1, 'a'), (2, 'b')" });
    Connection conexao;
    conexao.open(banco.settings());
    DataSet q("Q", &conexao);
    q.setSQL("select * from t order by id");
    q.open();
    std::string lidos;
    for (q.first(); !q.eof(); q.next())
        lidos += q.field("ID").toText() + q.field("nome").toText() + ";";
    EXPECT_EQ(lidos, "1a;2b;");
    EXPECT_EQ(q.field("nome").toText(), "b") << "past the end the cursor stays on the last row";

    banco.exec({ "insert into t values (3, 'c')" });
    // The rows were fetched by open(), so the third one, inserted over another connection, shows
    // up only after refresh(), which also puts the cursor back on the first row.
    EXPECT_EQ(q.recordCount(), 2U);
    q.refresh();
    EXPECT_EQ(q.recordCount(), 3U);
    EXPECT_EQ(q.field("nome").toText(), "a");

    try {
        (void)q.field("nada");
        ADD_FAILURE();
    } catch (const ErroGeral& e) {
        EXPECT_STREQ(e.what(), "Q: Field 'nada' not found");
    }
    q.close();
    EXPECT_TRUE(q.field("nome").isEmpty());
}

TEST(DataSet, LongTextsComeBackWholeThroughBoundStatements)
{
    BancoDeTeste banco;
    const std::string longo(5000, 'x');
    banco.exec({ "create table t (id int, texto text)", "insert into t values (1, '" + longo + "'), (2, 'curto')" });
    Connection conexao;
    conexao.open(banco.settings());
    DataSet q("Q", &conexao);
    // Only the bare :id is a parameter; the one in quotes stays plain text that matches no row.
    // With id bound to 1 the single row is the 5000-character one.
    q.setSQL("select texto from t where id = :id or texto = ':id'");
    q.setParam("id", "1");
    q.open();
    ASSERT_EQ(q.recordCount(), 1U);
    EXPECT_EQ(q.field("texto").toText(), longo);
}
