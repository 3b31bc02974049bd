// Lock waits on the shared test server, which runs with lock_wait_timeout and
// innodb_lock_wait_timeout of 5 seconds.
#include "Confiabilidade.h"
#include "Casos.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Sorting by the first column fixes the order of the "name=value" strings, so a test can compare
// the whole vector, e.g. {"clientes=4", "dependentes=7"}, whatever order the rows were written in.
std::vector<std::string> Sequenciador(BancoDeTeste& banco)
{
    std::vector<std::string> saida;
    for (const auto& l : banco.query("select nome_arquivo, sequencia from sequenciador order by 1").rows)
        saida.push_back(l[0].toText() + "=" + l[1].toText());
    return saida;
}

struct Caso {
    const char* descricao;
    // Run in order on one session, which must stay open: the lock lasts only as long as that
    // session, or its transaction, holds it.
    std::vector<std::string> trava;
    // Where the run stops: at the locked table, or, for a locked entry, at the reading of every
    // entry before the tables.
    bool clientesGravada;
};

// The first lock leaves the sequencer free, so clientes is written before the run stops at
// dependentes. The second is an update never committed, which stops the run before it writes
// anything; the 'x' must not survive the test.
const Caso kTravas[] = {
    { "table lock on a catalogue table", { "lock tables dependentes write" }, true },
    { "row lock on the sequencer entry",
        { "start transaction", "update sequenciador set sequencia = 'x' where nome_arquivo = 'dependentes'" }, false },
};

class EsperaPorTravaLonga : public ::testing::TestWithParam<Caso> {};

} // namespace

TEST(EsperaPorTrava, TheWindowStaysResponsiveWhileTheRunWaitsAndTheRunGoesOnWhenTheLockIsReleased)
{
    BancoDeTeste banco;
    banco.exec(kTabelasDaAtualizacao);
    JanelaDeTeste j(banco);
    FechaNaoEncontradas modais;
    // The lock needs a session of its own, since a table lock holds back other sessions and not
    // its owner.
    Connection trava;
    trava.open(banco.settings());
    trava.execute("lock tables dependentes write");

    // Attached before the click, so the end of the run cannot be missed.
    QSignalSpy fim(j.janela.get(), &TFMain::AtualizacaoTerminada);
    j.janela->BtnAtualizar->click();
    // Everything below is measured during the wait, so the test first makes sure that one session
    // is really held by the lock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return SessoesEsperandoTrava(trava, banco.nome()) == 1; }, 10000));

    // A timer of the UI thread keeps firing on time while the run waits.
    QElapsedTimer relogio;
    relogio.start();
    std::vector<qint64> disparos;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { disparos.push_back(relogio.elapsed()); });
    timer.start(20);
    // One second leaves the run well inside the server's 5 second limit, so it is still waiting at
    // the checks below and when the lock is released.
    QTest::qWait(1000);
    timer.stop();
    // A 20 ms timer could fire about 50 times in this second. Asking for 20 tolerates a slow
    // machine and also guarantees that front() below has an element.
    ASSERT_GE(disparos.size(), 20U);
    // Starts from the first firing, so the delay before it counts as a gap too: firings at 20, 40
    // and 140 ms give 100.
    qint64 maiorIntervalo = disparos.front();
    for (std::size_t i = 1; i < disparos.size(); ++i)
        maiorIntervalo = std::max(maiorIntervalo, disparos[i] - disparos[i - 1]);
    // Generous for a loaded machine: a blocked thread would miss the whole second.
    EXPECT_LT(maiorIntervalo, 500) << "the UI thread was blocked";
    EXPECT_TRUE(j.janela->EmAtualizacao());
    EXPECT_FALSE(j.janela->BtnAtualizar->isEnabled());
    EXPECT_EQ(j.memo(), kLogAteClientes) << "log lines appear as they are written";

    trava.execute("unlock tables");
    ASSERT_TRUE(fim.wait(20000));
    // The message is evaluated only when the check fails, that is, when there is a box for front()
    // to return.
    EXPECT_TRUE(j.caixas.mostradas.empty()) << j.caixas.mostradas.front().texto.toStdString();
    EXPECT_EQ(j.memo().back(), QString("Atualização concluída."));
    EXPECT_EQ(Sequenciador(banco), (std::vector<std::string> { "clientes=4", "dependentes=7" }));
}

TEST(EsperaPorTrava, AWindowClosedWhileItsStartUpWaitsOnALockGoesWithoutShowingItselfOrABox)
{
    BancoDeTeste banco;
    banco.exec(kTabelasDaAtualizacao);
    Connection trava;
    trava.open(banco.settings());
    trava.execute("lock tables sequenciador write");
    DiretorioTemporario dir;
    const ConnectionSettings s = banco.settings();
    TDM dm(dir.escrever("sistema_vora.ini", ArquivoIni(s, s.password)), s.port);
    CaixasRoteirizadas caixas;
    TFMain janela(dm, caixas, { dir.caminho() / "registros" });
    QSignalSpy aberta(&janela, &TFMain::Aberta);
    QSignalSpy fechada(&janela, &TFMain::Fechada);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SessoesEsperandoTrava(trava, banco.nome()) == 1; }, 10000));

    // The close arrives while the start-up is still held, and the lock is kept until the last
    // check, so its release cannot be what lets the window go.
    janela.close();
    // The start-up's step cannot be cancelled: it is left to end on its own, and the window goes.
    EXPECT_TRUE(fechada.wait(TEsperaPeloServidor::kMsAteSoltar + 2000)) << "the window never closed";
    // Events run a little longer, so that a late showing of the window would still be caught by
    // the checks below.
    QTest::qWait(100);
    EXPECT_TRUE(aberta.isEmpty()) << "the window showed itself after it was closed";
    EXPECT_FALSE(janela.isVisible());
    EXPECT_TRUE(caixas.mostradas.empty()) << caixas.mostradas.front().texto.toStdString();
    trava.execute("unlock tables");
}

TEST_P(EsperaPorTravaLonga, ALockKeptTillTheServersTimeoutEndsTheRunWithItsError)
{
    const Caso& c = GetParam();
    BancoDeTeste banco;
    banco.exec(kTabelasDaAtualizacao);
    JanelaDeTeste j(banco);
    Connection trava;
    trava.open(banco.settings());
    for (const auto& sql : c.trava)
        trava.execute(sql);

    QElapsedTimer relogio;
    relogio.start();
    // The 30 seconds allowed are far above the server's 5, so a run that ends properly is not cut
    // short by the test.
    ASSERT_TRUE(Atualizar(*j.janela, 30000));
    // Half a second under the timeout, to absorb small timing differences while still catching a
    // run that gives up at once.
    EXPECT_GE(relogio.elapsed(), 4500) << "the run ended before the server's timeout";

    ASSERT_EQ(j.caixas.mostradas.size(), 1U);
    EXPECT_EQ(j.caixas.mostradas[0].icone, TCaixasDeMensagem::Icone::Parar);
    EXPECT_EQ(j.caixas.mostradas[0].texto, QString("Lock wait timeout exceeded; try restarting transaction."));
    // With the sequencer entry locked, the run stops before any table, and only the first two log
    // lines are there.
    const auto log = c.clientesGravada ? kLogAteClientes : QStringList(kLogAteClientes.mid(0, 2));
    EXPECT_EQ(j.memo(), log);
    EXPECT_TRUE(j.janela->BtnAtualizar->isEnabled());
    // Ending the session drops its lock and rolls back an open transaction, so the uncommitted 'x'
    // is gone and dependentes is back at 2.
    trava.close();
    // What was written before the timeout stays: clientes goes from 1 to 4 in the table lock case.
    // dependentes keeps its 2 in both.
    EXPECT_EQ(Sequenciador(banco),
        (std::vector<std::string> { c.clientesGravada ? "clientes=4" : "clientes=1", "dependentes=2" }));
}

INSTANTIATE_TEST_SUITE_P(, EsperaPorTravaLonga, ::testing::ValuesIn(kTravas), PelaDescricao());
