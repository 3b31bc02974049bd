// A pulled cable between the program and its server: each case on a private server in a
// network of its own whose link the test cuts.
#include "Casos.h"
#include "Confiabilidade.h"
#include "Erros.h"
#include "RedePropria.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace {

using Icone = TCaixasDeMensagem::Icone;

// A 20 ms timer of the UI thread, armed before a blocking step: it fires only if the UI
// thread keeps running its events, and notes when the indicator first shows.
struct Vigia {
    Vigia()
    {
        relogio.start();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            disparos.push_back(relogio.elapsed());
            if (msAteOAviso < 0) {
                if (QLabel* l = AvisoDeConexaoVisivel()) {
                    msAteOAviso = relogio.elapsed();
                    textoDoAviso = l->text();
                }
            }
        });
        timer.start(20);
    }
    qint64 maiorIntervalo() const
    {
        qint64 maior = disparos.empty() ? relogio.elapsed() : disparos.front();
        for (std::size_t i = 1; i < disparos.size(); ++i)
            maior = std::max(maior, disparos[i] - disparos[i - 1]);
        return maior;
    }

    QElapsedTimer relogio;
    QTimer timer;
    std::vector<qint64> disparos;
    qint64 msAteOAviso = -1;
    QString textoDoAviso;
};

// What the client says when a connect gets no answer; its errno varies with where it stopped.
QString NaoConecta(const ConnectionSettings& s)
{
    return "Can't connect to server on '" + QString::fromStdString(s.host) + "'";
}

std::vector<std::string> Sequenciador(const ConnectionSettings& s)
{
    Connection admin;
    admin.open(s);
    return Conteudo(admin, { "sequenciador" });
}

// A window started on the server while the link was up.
struct JanelaNaRede {
    explicit JanelaNaRede(const std::vector<std::string>& opcoes = {})
        : servidor(opcoes)
        , s(CriarBanco(servidor, kTabelasDaAtualizacao))
        , j(s)
    {
    }
    ServidorEmRedePropria servidor;
    ConnectionSettings s;
    JanelaDeTeste j;
};

// A REPLACE into sequenciador first writes its entry's name to parada: another session that
// holds that row holds the run right after the check that locked the entries.
const std::vector<std::string> kParadaNoReplace = {
    "create table parada (nome_arquivo varchar(60) primary key)",
    "create trigger parar_no_replace before insert on sequenciador for each row"
    " insert into parada values (new.nome_arquivo)",
};

// A run cut while its transaction holds the entries' row locks; a till then increments one.
struct CasoDeCorteComTravas {
    const char* descricao;
    const char* secaoDoIni;
    // A locked entry, which the till increments.
    const char* entrada;
};

const CasoDeCorteComTravas kModos[] = {
    // The check of clientes' entry, then its REPLACE.
    { "default mode", "", "clientes" },
    // One check of both entries, then the REPLACEs in one packet: dependentes is locked too.
    { "fast mode", "[Quorvel]\r\nrapido=1\r\n", "dependentes" },
};

class CorteComTravas : public ::testing::TestWithParam<CasoDeCorteComTravas> {};

// Until one transaction waits on a row lock, within 10 s. The server refreshes innodb_trx only
// when it has not been read for 0.1 s, hence the pause between readings.
bool EsperarTransacaoEsperandoTrava(Connection& admin)
{
    for (int i = 0; i < 50; ++i) {
        QTest::qWait(200);
        if (admin.query("select count(*) from information_schema.innodb_trx where trx_state = 'LOCK WAIT'")
                .rows.at(0)
                .at(0)
                .toInt64()
            == 1)
            return true;
    }
    return false;
}

} // namespace

TEST_P(CorteComTravas, ATillGetsTheEntryWithinAMinuteOfTheCut)
{
    const CasoDeCorteComTravas& c = GetParam();
    ServidorEmRedePropria servidor;
    std::vector<std::string> tabelas = kTabelasDaAtualizacao;
    tabelas.insert(tabelas.end(), kParadaNoReplace.begin(), kParadaNoReplace.end());
    const ConnectionSettings s = CriarBanco(servidor, tabelas);
    // On the server's side of the link, which the cut leaves them.
    Connection trava;
    Connection caixa;
    servidor.ConectarPorDentro(trava, s);
    servidor.ConectarPorDentro(caixa, s);
    trava.execute("start transaction");
    trava.execute("insert into parada values ('clientes')");

    JanelaDeTeste j(ArquivoIni(s, s.password) + c.secaoDoIni, s.port);
    ASSERT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();
    FechaNaoEncontradas modais;
    QSignalSpy fim(j.janela.get(), &TFMain::AtualizacaoTerminada);
    j.janela->BtnAtualizar->click();
    ASSERT_TRUE(EsperarTransacaoEsperandoTrava(trava))
        << j.memo().join("|").toStdString() << " / " << j.textosDasCaixas().join("|").toStdString();
    servidor.Cortar();
    QElapsedTimer relogio;
    relogio.start();
    // The run's REPLACE goes on, and the server is left waiting for its commit.
    trava.execute("rollback");

    // The till tries again after each of the server's 5 s lock waits.
    const std::string incremento = "update sequenciador set sequencia = sequencia + 1 where nome_arquivo = '"
        + std::string(c.entrada) + "'";
    int recusas = 0;
    qint64 ms = -1;
    while (ms < 0 && relogio.elapsed() < 70000) {
        try {
            EXPECT_EQ(caixa.execute(incremento), 1U);
            ms = relogio.elapsed();
        } catch (const ErroDoServidor& e) {
            ASSERT_TRUE(e.EsperaPorTrava()) << e.what();
            ++recusas;
        }
    }
    std::cout << "[ Cortes ] " << c.descricao << ": after " << recusas << " lock waits, the till's increment "
              << (ms < 0 ? std::string("never went through") : "went through " + std::to_string(ms / 1000.0) + " s after the cut")
              << "\n";
    // The run's lock, not some other failure, kept the till waiting.
    EXPECT_GE(recusas, 1);
    ASSERT_GE(ms, 0) << "the entry is still locked 70 s after the cut";
    EXPECT_LT(ms, 60000);

    // Nothing of the run outlives the test.
    ASSERT_TRUE(fim.wait(90000));
    servidor.Religar();
    // The run's writes went with its session; the till's increment stays (kTabelasDaAtualizacao's
    // entries: clientes 1, dependentes 2). No counter is reported as written, and none is.
    Connection admin;
    admin.open(s);
    std::vector<std::string> entradas;
    for (const auto& linha : admin.query("select nome_arquivo, sequencia from sequenciador order by 1").rows)
        entradas.push_back(linha.at(0).toText() + "=" + linha.at(1).toText());
    const auto depois = [&](const std::string& nome, int antes) {
        return nome + "=" + std::to_string(nome == c.entrada ? antes + 1 : antes);
    };
    EXPECT_EQ(entradas, (std::vector<std::string> { depois("clientes", 1), depois("dependentes", 2) }));
    for (const QString& linha : j.memo())
        EXPECT_FALSE(linha.startsWith("Tabela atualizada: ")) << linha.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, CorteComTravas, ::testing::ValuesIn(kModos), PelaDescricao());

TEST(Cortes, ACutWhileTheRunWaitsEndsItWithTheLostLinkErrorWellWithin90Seconds)
{
    // The server would wait for ever: only the program's own link watch can end the run.
    JanelaNaRede r({ "--lock-wait-timeout=600", "--innodb-lock-wait-timeout=600" });
    auto& j = r.j;
    ASSERT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();
    FechaNaoEncontradas modais;
    Connection trava;
    trava.open(r.s);
    trava.execute("lock tables dependentes write");

    QSignalSpy fim(j.janela.get(), &TFMain::AtualizacaoTerminada);
    j.janela->BtnAtualizar->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return SessoesEsperandoTrava(trava, r.s.database) == 1; }, 10000));
    // Well inside the session's 60 s lock wait, so the cut is what ends the run.
    QTest::qWait(2000);
    r.servidor.Cortar();
    QElapsedTimer relogio;
    relogio.start();
    ASSERT_TRUE(fim.wait(90000)) << "the run still waits 90 s after the cut";
    const qint64 ms = relogio.elapsed();
    std::cout << "[ Cortes ] cut noticed after " << ms / 1000.0 << " s: "
              << j.textosDasCaixas().join("|").toStdString() << "\n";
    // Sooner would be some other failure than the link watch.
    EXPECT_GE(ms, 20000);

    ASSERT_EQ(j.caixas.mostradas.size(), 1U) << j.textosDasCaixas().join("|").toStdString();
    const auto relatorio = j.caixas.mostradas[0];
    EXPECT_EQ(relatorio.icone, Icone::Parar);
    EXPECT_EQ(relatorio.titulo, QString("Quorvel"));
    const QStringList perdaDoLink = { "Lost connection to server during query.", "Server has gone away." };
    EXPECT_TRUE(perdaDoLink.contains(relatorio.texto)) << relatorio.texto.toStdString();
    EXPECT_EQ(j.memo(), kLogAteClientes);
    EXPECT_TRUE(j.janela->BtnAtualizar->isEnabled());
    EXPECT_FALSE(j.janela->EmAtualizacao());

    r.servidor.Religar();
    // Each counter whole: the old value or the new one, never anything else.
    for (const auto& linha : Sequenciador(r.s)) {
        const std::vector<std::string> aceitas = { "sequenciador: clientes 1", "sequenciador: clientes 4",
            "sequenciador: dependentes 2", "sequenciador: dependentes 7" };
        EXPECT_NE(std::find(aceitas.begin(), aceitas.end(), linha), aceitas.end()) << linha;
    }
}

TEST(Cortes, AStatementLongerThanTheDeadLinkBoundIsNeverCutOnALiveLink)
{
    ServidorEmRedePropria servidor;
    Connection c;
    c.open(servidor.settings());
    // The server answers the probes while it sleeps.
    EXPECT_EQ(c.query("select sleep(60)").rows.at(0).at(0).toText(), "0");
}

TEST(Cortes, UnreachableAtStartUpTheIndicatorThenTwoBoxesThenTheWindow)
{
    ServidorEmRedePropria servidor;
    const ConnectionSettings s = CriarBanco(servidor, kTabelasDaAtualizacao);
    servidor.Cortar();

    Vigia vigia;
    JanelaDeTeste j(s);
    const qint64 ms = vigia.relogio.elapsed();
    vigia.timer.stop();
    std::cout << "[ Cortes ] start-up: indicator after " << vigia.msAteOAviso << " ms, boxes after " << ms / 1000.0
              << " s\n";

    EXPECT_GE(vigia.msAteOAviso, 0) << "no indicator while connecting";
    EXPECT_LE(vigia.msAteOAviso, 300);
    EXPECT_EQ(vigia.textoDoAviso, QString("Conectando a %1…").arg(QString::fromStdString(s.host)));
    EXPECT_LT(vigia.maiorIntervalo(), 500) << "the UI thread was blocked";
    // The connect timeout, not a refusal.
    EXPECT_GE(ms, 9000);
    EXPECT_LT(ms, 20000);

    ASSERT_EQ(j.caixas.mostradas.size(), 2U) << j.textosDasCaixas().join("|").toStdString();
    EXPECT_EQ(j.caixas.mostradas[0].icone, Icone::Nenhum);
    EXPECT_TRUE(j.caixas.mostradas[0].texto.startsWith(NaoConecta(s))) << j.caixas.mostradas[0].texto.toStdString();
    EXPECT_EQ(j.caixas.mostradas[1].icone, Icone::Parar);
    EXPECT_EQ(j.caixas.mostradas[1].texto, QString("QSeq: Cannot perform this operation on a closed dataset."));
    EXPECT_TRUE(j.janela->isVisible());
    EXPECT_EQ(AvisoDeConexaoVisivel(), nullptr);
}

TEST(Cortes, UnreachableWhenAtualizarIsPressedTheWindowWaitsResponsiveAndWritesNothing)
{
    JanelaNaRede r;
    auto& j = r.j;
    ASSERT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();
    const auto antes = Sequenciador(r.s);
    r.servidor.Cortar();

    // The wait on the server ends with the click's box; the timers run meanwhile.
    Vigia vigia;
    j.janela->BtnAtualizar->click();
    Sossegar(*j.janela, 60000);
    const qint64 ms = vigia.relogio.elapsed();
    vigia.timer.stop();
    std::cout << "[ Cortes ] Atualizar: indicator after " << vigia.msAteOAviso << " ms, box after " << ms / 1000.0
              << " s\n";

    EXPECT_GE(vigia.msAteOAviso, 0) << "no indicator while waiting";
    EXPECT_LE(vigia.msAteOAviso, 300);
    EXPECT_EQ(vigia.textoDoAviso, QString("Conectando a %1…").arg(QString::fromStdString(r.s.host)));
    EXPECT_GE(vigia.disparos.size(), 20U);
    EXPECT_LT(vigia.maiorIntervalo(), 500) << "the UI thread was blocked";
    EXPECT_LT(ms, 30000);

    ASSERT_EQ(j.caixas.mostradas.size(), 1U) << j.textosDasCaixas().join("|").toStdString();
    EXPECT_EQ(j.caixas.mostradas[0].icone, Icone::Parar);
    EXPECT_TRUE(j.caixas.mostradas[0].texto.startsWith(NaoConecta(r.s))) << j.caixas.mostradas[0].texto.toStdString();
    EXPECT_TRUE(j.janela->BtnAtualizar->isEnabled());
    EXPECT_FALSE(j.janela->EmAtualizacao());
    EXPECT_EQ(AvisoDeConexaoVisivel(), nullptr);

    r.servidor.Religar();
    EXPECT_EQ(Sequenciador(r.s), antes);
}

TEST(Cortes, ClosingWhileAtualizarWaitsOnAnUnreachableServerHidesAtOnceAndEndsQuietly)
{
    JanelaNaRede r;
    auto& j = r.j;
    ASSERT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();
    r.servidor.Cortar();

    Vigia vigia;
    qint64 fechada = -1;
    qint64 escondida = -1;
    QTimer fechar;
    fechar.setSingleShot(true);
    QObject::connect(&fechar, &QTimer::timeout, [&] {
        fechada = vigia.relogio.elapsed();
        j.janela->close();
        // Hidden by close itself, or on one of the next ticks.
        if (!j.janela->isVisible())
            escondida = vigia.relogio.elapsed();
    });
    QObject::connect(&vigia.timer, &QTimer::timeout, [&] {
        if (fechada >= 0 && escondida < 0 && !j.janela->isVisible())
            escondida = vigia.relogio.elapsed();
    });
    fechar.start(1000);
    j.janela->BtnAtualizar->click();
    // Until the wait is over, so that nothing of it outlives the test.
    Sossegar(*j.janela, 60000);
    const qint64 ms = vigia.relogio.elapsed();
    vigia.timer.stop();
    std::cout << "[ Cortes ] closed at " << fechada << " ms, hidden at " << escondida << " ms, wait over at "
              << ms / 1000.0 << " s\n";

    ASSERT_GE(fechada, 0) << "the wait ended before the window could be closed";
    ASSERT_GE(escondida, 0) << "the window stayed on screen";
    EXPECT_LE(escondida - fechada, 300);
    EXPECT_LT(ms, 30000);
    EXPECT_FALSE(j.janela->isVisible());
    EXPECT_FALSE(j.janela->EmAtualizacao());
    EXPECT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();
    EXPECT_EQ(AvisoDeConexaoVisivel(), nullptr);
}
