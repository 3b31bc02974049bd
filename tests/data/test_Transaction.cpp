// The transaction guard of a session without autocommit, on InnoDB: how it ends, once.
#include "AutocommitOff.h"
#include "Casos.h"
#include "Connection.h"
#include "Erros.h"
#include "ServidorDeTeste.h"
#include "Transaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Each test gets a fresh database with a table t and an open session on it. The table is InnoDB
// because the tests count rows after a rollback, which could not undo an insert in an engine
// without transactions.
class TransactionUnderAutocommitOff : public ::testing::Test {
protected:
    void SetUp() override
    {
        banco.exec({ "create table t (id int primary key) engine=InnoDB" });
        conexao.open(banco.settings());
    }

    // Rows of t as this session sees them, and as another one does.
    std::string linhasAqui() { return conexao.query("select count(*) from t").rows.at(0).at(0).toText(); }
    // Goes through banco, not conexao, so it counts only committed rows and adds no select to the
    // statement lists compared below.
    std::string linhasDeFora() { return banco.valor("select count(*) from t"); }
    // The session's statements after its settings.
    std::vector<std::string> depoisDaAbertura()
    {
        const auto todos = banco.comandos(conexao.threadId());
        // Drops exactly one statement, so the lists hold only if opening the session sends its
        // settings as one. At least one must be recorded, or begin() + 1 is out of range.
        return std::vector<std::string>(todos.begin() + 1, todos.end());
    }

    // Declared before conexao and so destroyed after it: the session goes first, then the
    // database.
    BancoDeTeste banco;
    Connection conexao;
};

struct CasoDoFim {
    const char* descricao;
    // Runs while the guard is still in scope; the empty one leaves the ending to the destructor.
    std::function<void(Transaction&)> fim;
    const char* enviado;
    const char* linhas;
};

const CasoDoFim kFins[] = {
    { "commit keeps the write", [](Transaction& t) { t.commit(); }, "commit", "1" },
    { "rollback undoes the write", [](Transaction& t) { t.rollback(); }, "rollback", "0" },
    { "a guard that goes without either rolls back", [](Transaction&) {}, "rollback", "0" },
};

class TransactionEnd : public TransactionUnderAutocommitOff, public ::testing::WithParamInterface<CasoDoFim> {};

// The rollback of an XA transaction still active fails on a live link (XAER_RMFAIL): what a
// rollback that fails leaves behind. Its name is the server's, hence the database's.
void EntrarEmXa(Connection& conexao, const std::string& nome)
{
    // An ordinary rollback is refused while this XA transaction is active, which gives the tests a
    // failure without touching the link.
    conexao.execute("xa start '" + nome + "'");
    conexao.execute("insert into t values (1)");
}

std::string ErroDoProximo(Connection& conexao)
{
    try {
        // Uses id 2 because EntrarEmXa inserted 1: a duplicate key cannot be what fails here. On a
        // link still open the row would join the XA transaction and nothing would be raised.
        conexao.execute("insert into t values (2)");
    } catch (const ErroDoServidor& e) {
        return e.SemLigacao() ? "sem ligação" : e.what();
    }
    return "(nothing raised)";
}

} // namespace

TEST_P(TransactionEnd, TheGuardEndsTheTransactionItsFirstStatementBegan)
{
    const CasoDoFim& caso = GetParam();
    AutocommitOff semAutocommit(conexao);
    {
        // The guard sends nothing when made: with autocommit off, the insert itself begins the
        // transaction.
        Transaction transacao(semAutocommit);
        conexao.execute("insert into t values (1)");
        caso.fim(transacao);
    }
    EXPECT_EQ(linhasAqui(), caso.linhas);
    EXPECT_EQ(linhasDeFora(), caso.linhas);
    // Read after linhasAqui, whose select is therefore the last entry, and while semAutocommit
    // lives, so no restoring statement appears.
    EXPECT_EQ(depoisDaAbertura(),
        (std::vector<std::string> {
            "SET SESSION autocommit = 0", "insert into t values (1)", caso.enviado, "select count(*) from t" }));
}

INSTANTIATE_TEST_SUITE_P(, TransactionEnd, ::testing::ValuesIn(kFins), PelaDescricao());

TEST_F(TransactionUnderAutocommitOff, AMovedGuardIsEndedOnceByItsLastHolder)
{
    AutocommitOff semAutocommit(conexao);
    // Held in an optional so that reset() can destroy the moved-from guard while segunda is still
    // open.
    std::optional<Transaction> primeira(std::in_place, semAutocommit);
    conexao.execute("insert into t values (1)");
    Transaction segunda(std::move(*primeira));
    EXPECT_EQ(MensagemDe([&] { primeira->commit(); }), "The transaction has ended");
    // Must send nothing: a rollback here would undo the insert, and the next count would be 0
    // instead of 1.
    primeira.reset();
    EXPECT_EQ(linhasAqui(), "1");
    segunda.commit();
    EXPECT_EQ(MensagemDe([&] { segunda.rollback(); }), "The transaction has ended");
    // Called explicitly so that its statement is in the list checked below.
    semAutocommit.restore();

    EXPECT_EQ(linhasDeFora(), "1");
    EXPECT_EQ(depoisDaAbertura(),
        (std::vector<std::string> { "SET SESSION autocommit = 0", "insert into t values (1)", "select count(*) from t",
            "commit", "SET SESSION autocommit = 1" }));
}

TEST_F(TransactionUnderAutocommitOff, ARollbackThatFailsRaisesAndDropsTheLinkSoThatNothingJoinsTheTransaction)
{
    AutocommitOff semAutocommit(conexao);
    Transaction transacao(semAutocommit);
    EntrarEmXa(conexao, banco.nome());
    try {
        transacao.rollback();
        ADD_FAILURE() << "the rollback raised nothing";
    } catch (const ErroDoServidor& e) {
        // 1399 is the server's number for XAER_RMFAIL, so another error does not pass for the
        // expected one.
        EXPECT_EQ(e.codigo(), 1399U) << e.what();
    }
    EXPECT_EQ(ErroDoProximo(conexao), "sem ligação");
    EXPECT_EQ(linhasDeFora(), "0");
}

TEST_F(TransactionUnderAutocommitOff, AGuardWhoseRollbackFailsAtItsEndDropsTheLinkSoThatNothingJoinsTheTransaction)
{
    AutocommitOff semAutocommit(conexao);
    {
        Transaction transacao(semAutocommit);
        // The rollback runs in the destructor when this block ends, so its failure shows only in
        // the dropped link.
        EntrarEmXa(conexao, banco.nome());
    }
    EXPECT_EQ(ErroDoProximo(conexao), "sem ligação");
    EXPECT_EQ(linhasDeFora(), "0");
}
