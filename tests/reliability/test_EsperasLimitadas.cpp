// A store server waits on a lock for a year by default: the program bounds its own waits, shows
// that it waits, and a close during the NLanc reads stops at once.
#include "Confiabilidade.h"
#include "Casos.h"
#include "CaixaSimulado.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using Resposta = TCaixasDeMensagem::Resposta;

// As a store's server is set up: lock waits of a year.
const std::vector<std::string> kEsperasDeLoja = { "--lock-wait-timeout=31536000", "--innodb-lock-wait-timeout=1073741824" };

// nlanc starts at 555 while movment holds 700, so an adjustment that went through would be visible
// as a changed value.
std::vector<std::string> ComNlanc()
{
    std::vector<std::string> tabelas = kTabelasDaAtualizacao;
    tabelas.push_back(kCriaNlanc);
    tabelas.push_back("insert into nlanc values (555)");
    tabelas.push_back(kMovmentSemIndice);
    tabelas.push_back("insert into movment values (700, 1)");
    return tabelas;
}

// The text of the "Conectando a …" box when it is up, empty otherwise.
QString AvisoVisivel()
{
    const QLabel* aviso = AvisoDeConexaoVisivel();
    return aviso != nullptr ? aviso->text() : QString();
}

// Counts the sessions whose current statement begins with the given text. The pattern is anchored
// at the start, so this query, which begins with "select count", does not count itself. The text
// goes into the SQL as it is: a quote, % or _ in it would change the match.
int SessoesEm(Connection& admin, const std::string& comeco)
{
    return static_cast<int>(admin.query("select count(*) from information_schema.processlist where info like '"
                                        + comeco + "%'")
                                .rows.at(0)
                                .at(0)
                                .toInt64());
}

struct Caso {
    const char* descricao;
    std::function<void(Connection&)> prender; // holds the run before nlanc is changed
    std::string esperando;                    // the statement the run then waits in
};

// Each case stops the run in a different statement. The second takes no lock at all: the number of
// rows alone keeps the query busy long enough to be caught.
const Caso kLeituras[] = {
    { "the lock of nlanc waits on a till's open transaction",
        [](Connection& c) {
            // Without the transaction, the select would give up its hold on nlanc as soon as it
            // ended, and the run's lock would be granted at once.
            c.execute("start transaction");
            c.query("select * from nlanc");
        },
        "lock tables nlanc" },
    { "the maximum scans a big movment", [](Connection& c) { EncherMovment(c, 1, 60000000); },
        "select max(numlanc)" },
};

class EsperasLimitadasNaNlanc : public ::testing::TestWithParam<Caso> {};

} // namespace

TEST(EsperasLimitadas, ALockedListingAtStartUpShowsTheWaitAndEndsWithTheServersMessageWithinAMinute)
{
    ServidorPrivado servidor(kEsperasDeLoja);
    const ConnectionSettings s = CriarBanco(servidor, kTabelasDaAtualizacao);
    Connection trava;
    trava.open(s);
    // Another program's session, idle while it holds the lock past the program's own 30 s.
    trava.execute("SET SESSION wait_timeout = 3600");
    trava.execute("lock tables sequenciador write");

    QString avisoAos300ms;
    // Queued before the window is built, because the construction below lasts as long as the wait.
    // The text is captured from inside it and checked afterwards; if the timer never fired, it
    // would stay empty and fail the check.
    QTimer::singleShot(300, [&] { avisoAos300ms = AvisoVisivel(); });
    QElapsedTimer relogio;
    relogio.start();
    JanelaDeTeste j(s);
    const qint64 ms = relogio.elapsed();
    std::cout << "start-up with a locked listing: window after " << ms / 1000.0 << " s\n";

    EXPECT_EQ(avisoAos300ms, QString("Conectando a %1…").arg(QString::fromStdString(s.host)));
    // The range brackets a wait of about a minute. The server would allow a year, so an end within
    // it shows that the program's own limit applied.
    EXPECT_GE(ms, 55000);
    EXPECT_LT(ms, 90000);
    // The failed listing gives two boxes: the server's message, then the error of using the
    // dataset that never opened. The window still opens after them.
    ASSERT_EQ(j.caixas.mostradas.size(), 2U) << j.textosDasCaixas().join("|").toStdString();
    EXPECT_EQ(j.caixas.mostradas[0].icone, TCaixasDeMensagem::Icone::Nenhum);
    EXPECT_EQ(j.caixas.mostradas[0].texto, QString("Lock wait timeout exceeded; try restarting transaction"));
    EXPECT_EQ(j.caixas.mostradas[1].texto, QString("QSeq: Cannot perform this operation on a closed dataset."));
    EXPECT_TRUE(j.janela->isVisible());
    EXPECT_EQ(j.janela->LblFilial->text(), QString("Filial: 1 - Loja Um"));
    EXPECT_TRUE(AvisoVisivel().isEmpty());
}

TEST_P(EsperasLimitadasNaNlanc, ClosingDuringTheNlancReadsStopsAtOnceAndChangesNothing)
{
    const Caso& c = GetParam();
    ServidorPrivado servidor(kEsperasDeLoja);
    const ConnectionSettings s = CriarBanco(servidor, ComNlanc());
    Connection outra;
    outra.open(s);
    // Held before the program starts. The start-up must still pass without a box, so that what
    // follows concerns the adjustment alone.
    c.prender(outra);
    JanelaDeTeste j(s);
    ASSERT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();
    // The answer is set before the click, ready for the question that the adjustment asks.
    j.caixas.respostas = { Resposta::Sim };
    j.janela->chkNumlanc->setChecked(true);
    j.janela->BtnAtualizar->click();
    // Closing earlier could hit another step of the run; this waits until the statement named by
    // the case is the one running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return SessoesEm(outra, c.esperando) == 1; }, 20000));

    QElapsedTimer relogio;
    relogio.start();
    j.janela->close();
    // Waits longer than the 3 seconds accepted below, so a slow close still gets its real time
    // printed before it fails.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !j.janela->isVisible(); }, 5000)) << "the window does not close";
    std::cout << c.descricao << ": closed after " << relogio.elapsed() << " ms\n";
    EXPECT_LT(relogio.elapsed(), 3000);
    EXPECT_FALSE(j.janela->EmAtualizacao());
    EXPECT_EQ(j.textosDasCaixas(), QStringList { "Deseja Realmente Ajustar a Nlanc?" }) << "only the question";

    outra.close();
    // A fresh session reads the table after the holder has gone, so it sees what is committed and
    // not the view of an old transaction.
    Connection admin;
    admin.open(s);
    EXPECT_EQ(Conteudo(admin, { "nlanc" }), std::vector<std::string> { "nlanc: 555" });
    // rfind with position 0 can match only at the start of the name: it gives 0 for a name with
    // this prefix and npos for others, so one leftover journal fails the test.
    for (const auto& e : std::filesystem::directory_iterator(j.ini.parent_path()))
        EXPECT_NE(e.path().filename().string().rfind("quorvel-nlanc", 0), 0U) << "a journal left: " << e.path();
}

INSTANTIATE_TEST_SUITE_P(, EsperasLimitadasNaNlanc, ::testing::ValuesIn(kLeituras), PelaDescricao());
