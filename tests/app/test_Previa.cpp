// The window's preview, the record each run leaves, and quorvel-cli against the window's run.
#include "Casos.h"
#include "Console.h"
#include "JanelaDeTeste.h"
#include "ParadaDasAtualizacoes.h"
#include "UPreviaDaAtualizacao.h"
#include "UTabelasNaoEncontradas.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace fs = std::filesystem;
using Resposta = TCaixasDeMensagem::Resposta;

// Acts on each modal window as it opens: the preview (given to naPrevia, every 10 ms while it is
// open) and the not-found list (closed, its text kept).
struct Modais {
    // A modal window would otherwise wait for a user, so a timer looks for one on each turn of the
    // event loop. The connected lambda holds this, so the object has to stay where it was built;
    // the timer is a member, and its destruction ends the calls.
    Modais()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* previa = qobject_cast<TFPreviaDaAtualizacao*>(modal)) {
                if (naPrevia)
                    naPrevia(*previa);
            } else if (auto* lista = qobject_cast<TFTabelasNaoEncontradas*>(modal)) {
                naoEncontradas << lista->MemNaoEncontradas->toPlainText();
                lista->reject();
            }
        });
        timer.start(10);
    }
    QTimer timer;
    // Called again on each tick while the preview is the active modal window, so a handler that
    // must act once needs its own flag. Left empty, it leaves the preview open.
    std::function<void(TFPreviaDaAtualizacao&)> naPrevia;
    QStringList naoEncontradas;
};

// "tabela destino atual novo" of each table the preview found, by its columns.
std::map<std::string, std::vector<std::string>> Colunas(const QString& previa)
{
    std::map<std::string, std::vector<std::string>> saida;
    for (const QString& linha : previa.split('\n')) {
        // Columns are parted by two or more spaces, so a single space inside a column does not
        // split it. "dependentes  sequenciador/dependentes  900  7  DESCE" gives five parts, of
        // which the first is the key and the next three are kept. "produto  não encontrada" gives
        // two and is passed over, as is any line without a slash in its second column.
        const QStringList c = linha.split(QRegularExpression("  +"), Qt::SkipEmptyParts);
        if (c.size() >= 4 && c[1].contains('/'))
            saida[c[0].toStdString()] = { c[1].toStdString(), c[2].toStdString(), c[3].toStdString() };
    }
    return saida;
}

// The spy exists only from this call on, so a run that had already ended would be missed and the
// wait would time out with false. Call it straight after starting the run, before the event loop
// turns.
bool Termina(TFMain& janela, int ms = 20000)
{
    QSignalSpy fim(&janela, &TFMain::AtualizacaoTerminada);
    return fim.wait(ms);
}

struct CasoFechamento {
    const char* descricao;
    // True closes while a table lock holds the reading halfway; false waits until the preview is
    // no longer EmCurso.
    bool duranteALeitura;
};

const CasoFechamento kFechamentos[] = { { "after the reading", false }, { "during the reading", true } };

class PreviaFechada : public ::testing::TestWithParam<CasoFechamento> {};
class JanelaFechadaNaPrevia : public ::testing::TestWithParam<CasoFechamento> {};

struct CasoRegistro {
    const char* descricao;
    std::vector<std::string> preparo;
    // Goes into the ini as CodFisica. "7" matches no branch of the example database, hence the
    // refused case.
    std::string filial;
    std::vector<std::string> linhas; // in the record, in this order ("%DB" for the database)
    // Empty means the memo's last line is not checked.
    QString ultimaLinhaDoMemo;
};

// The second case drops a table that the run reaches after clientes, so its record must hold both
// the counter already moved, 1 -> 12, and the error that ended the run.
const CasoRegistro kRegistros[] = {
    { "completed", {}, "1",
        { "Programa: janela", "Versão: 2.2.2.0", "Servidor: 127.0.0.1", "Banco: %DB", "Filial: 1 (CodFisica 1)",
            "NLanc: não pedida", "Fim: concluída", "clientes: sequenciador/clientes 1 -> 12",
            "dependentes: sequenciador/dependentes 900 -> 7 (desceu)", "produto: não encontrada",
            "dav: sequenciador64/dav 2 -> 8" },
        "Atualização concluída." },
    { "stopped by an error", { "drop table paf_req25_r06ex" }, "1",
        { "Programa: janela", "Fim: interrompida por erro", "Erro: Table '%DB.paf_req25_r06ex' doesn't exist",
            "clientes: sequenciador/clientes 1 -> 12", "paf_req25_r06: erro: Table '%DB.paf_req25_r06ex' doesn't exist" },
        "" },
    { "refused: the branch is unknown", {}, "7",
        { "Programa: janela", "Filial: - (CodFisica 7)", "Fim: recusada: filial não encontrada",
            "Erro: Filial não encontrada. Verifique a chave CodFisica do arquivo sistema_vora.ini",
            "Tabelas (valor antigo -> valor novo): 0" },
        "" },
};

class RegistroDaJanela : public ::testing::TestWithParam<CasoRegistro> {};

struct CasoNlanc {
    const char* descricao;
    bool nlanc;
};

const CasoNlanc kComESemNlanc[] = { { "without NLanc", false }, { "with NLanc", true } };

class ConsoleComoAJanela : public ::testing::TestWithParam<CasoNlanc> {};

} // namespace

TEST(Previa, ShowsEachCounterNowAndWhatItWouldTakeWritesNothingAndConfirmarRunsAsAtualizarDoes)
{
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    JanelaDeTeste j(banco);
    const QStringList listagem = j.memo();
    j.janela->chkNumlanc->setChecked(true);
    j.caixas.respostas = { Resposta::Sim };
    const auto sessao = j.dm.Conexao.threadId();
    // The window's session has already sent its start-up statements. Their count marks where the
    // preview's own begin, so that only those are held to being read-only.
    const std::size_t antes = banco.comandos(sessao).size();
    const auto conteudo = ConteudoDosContadores(banco);

    Modais modais;
    QString texto;
    std::vector<std::string> lidos;
    std::vector<std::string> conteudoNaPrevia;
    modais.naPrevia = [&](TFPreviaDaAtualizacao& p) {
        // Passes while the reading goes on, and again once the text is kept: a filled texto
        // doubles as the mark that this handler has done its work.
        if (p.EmCurso() || !texto.isEmpty())
            return;
        texto = p.MemPrevia->toPlainText();
        const auto todos = banco.comandos(sessao);
        lidos.assign(todos.begin() + static_cast<long>(antes), todos.end());
        // Read before Confirmar is clicked, because the run that follows changes these same
        // counters and a later reading could not tell who wrote them.
        conteudoNaPrevia = ConteudoDosContadores(banco);
        // The window's own controls are as they were while the preview is shown.
        EXPECT_EQ(j.memo(), listagem);
        EXPECT_FALSE(j.janela->BtnAtualizar->isEnabled());
        EXPECT_TRUE(p.BtnConfirmar->isEnabled());
        p.BtnConfirmar->click();
    };
    QSignalSpy fim(j.janela.get(), &TFMain::AtualizacaoTerminada);
    j.janela->AcaoPrevia->trigger();
    // The run may already have ended by the time trigger returns, and wait would then sit out its
    // 20 seconds for a signal that came earlier. The count is therefore looked at first.
    ASSERT_TRUE(fim.count() > 0 || fim.wait(20000));

    EXPECT_EQ(conteudoNaPrevia, conteudo);
    ASSERT_FALSE(lidos.empty());
    for (const std::string& sql : lidos)
        EXPECT_TRUE(SoLeitura(sql)) << sql;
    EXPECT_TRUE(texto.startsWith("Prévia da atualização: nada foi gravado.\nFilial: 1\n\nNLanc: atual 5, nova 88\n")) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QRegularExpression("\ndependentes +sequenciador/dependentes +900 +7  DESCE\n")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QRegularExpression("\nproduto +não encontrada\n")));

    // Confirmar ran the normal run: the NLanc question, then what the preview showed was written.
    ASSERT_EQ(j.caixas.mostradas.size(), 1U);
    EXPECT_EQ(j.caixas.mostradas[0].texto, QString("Deseja Realmente Ajustar a Nlanc?"));
    EXPECT_EQ(banco.valor("select group_concat(nlanc_id) from nlanc"), "88");
    const auto colunas = Colunas(texto);
    EXPECT_EQ(colunas.size(), 5U);
    // Holds the preview to its word. For dependentes, c is { "sequenciador/dependentes", "900",
    // "7" }: the part before the slash is the table to query, the part after it is the
    // nome_arquivo, and sequencia must now be "7".
    for (const auto& [tabela, c] : colunas) {
        SCOPED_TRACE(tabela);
        const std::string destino = c[0].substr(0, c[0].find('/'));
        const std::string entrada = c[0].substr(c[0].find('/') + 1);
        EXPECT_EQ(banco.valor("select sequencia from " + destino + " where nome_arquivo = '" + entrada + "'"), c[2]);
    }
    EXPECT_EQ(j.memo().front(), QString("Alteração de Nlanc concluída."));
    EXPECT_EQ(j.memo().back(), QString("Atualização concluída."));
    EXPECT_EQ(modais.naoEncontradas.size(), 1);
    EXPECT_TRUE(j.janela->BtnAtualizar->isEnabled());
}

TEST_P(PreviaFechada, ClosingItRunsNothingAndDuringItsReadingStopsTheStatementOnTheServer)
{
    const CasoFechamento& c = GetParam();
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    JanelaDeTeste j(banco);
    const QStringList listagem = j.memo();
    const auto conteudo = ConteudoDosContadores(banco);
    // This link names no database when it connects and picks it with "use" afterwards. The
    // sessions counted at the end, one or two, are the program's own and leave no place for this
    // one.
    ConnectionSettings semBanco = banco.settings();
    semBanco.database.clear();
    Connection trava;
    trava.open(semBanco);
    trava.execute("use " + banco.nome());
    // A write lock held by another session makes the preview's read of dependentes wait on the
    // server, which keeps the reading in progress for as long as the test needs.
    if (c.duranteALeitura)
        trava.execute("lock tables dependentes write");
    const std::string esperando = "select count(*) from information_schema.processlist where db = '" + banco.nome()
        + "' and state like 'Waiting for table%lock'";

    Modais modais;
    bool fechou = false;
    modais.naPrevia = [&](TFPreviaDaAtualizacao& p) {
        // With the lock, the close waits until the server itself lists one statement as blocked;
        // EmCurso alone would not show that the reading had reached the locked table. Without the
        // lock, it waits for the reading to end.
        if (fechou || (c.duranteALeitura ? banco.valor(esperando) != "1" : p.EmCurso()))
            return;
        fechou = true;
        EXPECT_EQ(p.EmCurso(), c.duranteALeitura);
        p.BtnFechar->click();
    };
    QSignalSpy fim(j.janela.get(), &TFMain::AtualizacaoTerminada);
    j.janela->AcaoPrevia->trigger();
    Sossegar(*j.janela);
    // Unlocked only after the window has settled. Released earlier, the blocked read could finish
    // by itself and the test would no longer show that closing stops it.
    trava.execute("unlock tables");

    EXPECT_TRUE(fechou);
    EXPECT_EQ(fim.count(), 0);
    EXPECT_FALSE(j.janela->EmAtualizacao());
    EXPECT_TRUE(j.janela->BtnAtualizar->isEnabled());
    EXPECT_EQ(j.memo(), listagem);
    EXPECT_EQ(ConteudoDosContadores(banco), conteudo);
    EXPECT_TRUE(j.registros().empty()) << "a preview leaves no record";
    EXPECT_TRUE(j.caixas.mostradas.empty());
    const auto sessoes = SessoesDoBanco(banco);
    // A session waiting on a statement cannot send another, so the KILL QUERY comes over a second
    // connection: sessoes[0] is the window's, sessoes[1] the one that cancels it. A close after
    // the reading has nothing to stop and opens no second session.
    ASSERT_EQ(sessoes.size(), c.duranteALeitura ? 2U : 1U);
    if (c.duranteALeitura) {
        const auto cancelamento = banco.comandos(sessoes[1]);
        EXPECT_NE(std::find(cancelamento.begin(), cancelamento.end(), "KILL QUERY " + std::to_string(sessoes[0])),
            cancelamento.end());
    }
}

INSTANTIATE_TEST_SUITE_P(, PreviaFechada, ::testing::ValuesIn(kFechamentos), PelaDescricao());

TEST_P(JanelaFechadaNaPrevia, ThePreviewGoesFirstThenTheWindowAndNothingIsWritten)
{
    const CasoFechamento& c = GetParam();
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    JanelaDeTeste j(banco);
    const auto conteudo = ConteudoDosContadores(banco);
    Connection trava;
    trava.open(banco.settings());
    if (c.duranteALeitura)
        trava.execute("lock tables dependentes write");
    const std::string esperando = "select count(*) from information_schema.processlist where db = '" + banco.nome()
        + "' and state like 'Waiting for table%lock'";

    Modais modais;
    bool fechou = false;
    modais.naPrevia = [&](TFPreviaDaAtualizacao& p) {
        if (fechou || (c.duranteALeitura ? banco.valor(esperando) != "1" : p.EmCurso()))
            return;
        fechou = true;
        // Closes the window underneath, not the preview; the preview has to go by itself for
        // Fechada to arrive.
        j.janela->close();
    };
    QSignalSpy fechada(j.janela.get(), &TFMain::Fechada);
    j.janela->AcaoPrevia->trigger();
    EXPECT_TRUE(fechada.wait(20000)) << "the window stays open";
    // As above, the lock outlasts the wait for Fechada, so the window cannot owe its closing to
    // the read being let through.
    trava.execute("unlock tables");

    EXPECT_TRUE(fechou);
    EXPECT_FALSE(j.janela->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the preview stays open";
    EXPECT_EQ(ConteudoDosContadores(banco), conteudo);
    EXPECT_TRUE(j.registros().empty());
    EXPECT_TRUE(j.caixas.mostradas.empty());
}

INSTANTIATE_TEST_SUITE_P(, JanelaFechadaNaPrevia, ::testing::ValuesIn(kFechamentos), PelaDescricao());

// Closed the moment it opens, before its reading has begun on its thread: the reading stops, and
// the program's link stays as it was, so the next check connects no second time.
TEST(Previa, ClosedAsItOpensItStopsWithoutDroppingTheProgramsLink)
{
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    JanelaDeTeste j(banco);
    const Configuracao ini = LerConfiguracao(j.ini);
    TParadaDasAtualizacoes parada;
    // The same link serves all 20 rounds. A round that dropped it shows at ConexaoAtiva, and one
    // that dropped and reconnected shows in the session count after the loop.
    for (int i = 0; i < 20; ++i) {
        PedidoDaAtualizacao pedido;
        pedido.previa = true;
        auto leitura = std::make_unique<TAtualizacaoEmSegundoPlano>(j.dm, ini, TDiarioNlanc({ j.dir.caminho() }),
            pedido, std::vector<fs::path> {}, parada);
        // Taken before the constructor call because leitura is moved there, and the order in which
        // arguments are evaluated is not fixed: read in the same call, the pointer could already
        // be empty.
        const std::int32_t filial = leitura->Vida()->ConferirFilial();
        TFPreviaDaAtualizacao previa(std::move(leitura), filial, OpcaoNlanc::NaoAjustar);
        QSignalSpy fechada(&previa, &QDialog::finished);
        previa.reject();
        ASSERT_TRUE(fechada.wait(10000)) << i;
        EXPECT_TRUE(j.dm.ConexaoAtiva()) << i;
    }
    EXPECT_EQ(SessoesDoBanco(banco).size(), 1U);
    EXPECT_TRUE(j.registros().empty());
}

TEST(Previa, AnUnknownBranchGetsTheRunsReportAndNoRecord)
{
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    JanelaDeTeste j(banco, "7");
    Modais modais;
    bool abriu = false;
    // Not expected to run at all. If a preview did open, it is closed here so that the test fails
    // on abriu and is not left waiting.
    modais.naPrevia = [&](TFPreviaDaAtualizacao& p) {
        abriu = true;
        p.reject();
    };
    j.janela->AcaoPrevia->trigger();
    Sossegar(*j.janela);

    EXPECT_FALSE(abriu);
    ASSERT_EQ(j.caixas.mostradas.size(), 1U);
    EXPECT_EQ(j.caixas.mostradas[0].icone, TCaixasDeMensagem::Icone::Parar);
    EXPECT_EQ(j.caixas.mostradas[0].texto,
        QString("Filial não encontrada. Verifique a chave CodFisica do arquivo sistema_vora.ini."));
    EXPECT_TRUE(j.registros().empty());
    EXPECT_TRUE(j.janela->BtnAtualizar->isEnabled());
}

TEST(Previa, ItsPlaceLeavesTheWindowsControlsAsTheyWere)
{
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    JanelaDeTeste j(banco);
    TFMain& f = *j.janela;
    EXPECT_EQ(f.AcaoPrevia->shortcut(), QKeySequence(Qt::ALT | Qt::Key_P));
    EXPECT_TRUE(f.actions().contains(f.AcaoPrevia)) << "the shortcut works anywhere in the window";
    EXPECT_EQ(f.BtnAtualizar->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(f.BtnAtualizar->actions(), QList<QAction*> { f.AcaoPrevia });
    EXPECT_EQ(f.BtnAtualizar->text(), QString("&Atualizar"));
    EXPECT_EQ(f.BtnAtualizar->geometry(), QRect(217, 8, 102, 24));
    EXPECT_EQ(f.findChildren<QPushButton*>().size(), 2) << "no control added to the window";
}

TEST_P(RegistroDaJanela, EachRunLeavesItsRecordAndTheWindowShowsWhatItAlwaysShowed)
{
    const CasoRegistro& c = GetParam();
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    banco.exec(c.preparo);
    JanelaDeTeste j(banco, c.filial);
    Modais modais;
    j.janela->BtnAtualizar->click();
    ASSERT_TRUE(Sossegar(*j.janela, 20000));

    const auto registros = j.registros();
    ASSERT_EQ(registros.size(), 1U);
    EXPECT_TRUE(registros[0].filename().string().ends_with("-janela.txt"));
    const std::string registro = LerArquivo(registros[0]);
    std::size_t onde = 0;
    for (const std::string& linha : c.linhas) {
        // The line breaks on both sides make this match a whole line, not a piece of one. The next
        // search starts at the match itself, not past it, because the break that ends one line is
        // also the one that opens the next. A miss leaves onde where it was, so the remaining
        // lines are still checked.
        const auto p = registro.find("\r\n" + banco.comNome(banco.comNome(linha)) + "\r\n", onde);
        EXPECT_NE(p, std::string::npos) << linha << "\n" << registro;
        onde = p == std::string::npos ? onde : p;
    }
    EXPECT_FALSE(Contem(registro, banco.settings().password));
    if (!c.ultimaLinhaDoMemo.isEmpty()) {
        EXPECT_EQ(j.memo().back(), c.ultimaLinhaDoMemo);
    }
    // The boxes are the window's own, and no more of them.
    EXPECT_LE(j.caixas.mostradas.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(, RegistroDaJanela, ::testing::ValuesIn(kRegistros), PelaDescricao());

// A start-up that never connected (a password the file cannot hold), the file then put right: the
// run's check connects, and its record names where.
TEST(RegistroSemAbertura, ARunThatConnectsOnlyAtItsCheckNamesThatConnection)
{
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    const ConnectionSettings s = banco.settings();
    JanelaDeTeste j(ArquivoIniCifrado(s, "zz"), s.port);
    ASSERT_FALSE(j.dm.ConexaoAtiva());
    // Overwrites the ini the window was opened with, before the click, so that the run's own check
    // is the first to find a password it can use.
    j.dir.escrever("sistema_vora.ini", ArquivoIni(s, s.password));
    Modais modais;
    j.janela->BtnAtualizar->click();
    ASSERT_TRUE(Sossegar(*j.janela, 20000));

    const auto registros = j.registros();
    ASSERT_EQ(registros.size(), 1U);
    const std::string registro = LerArquivo(registros[0]);
    for (const std::string& linha :
        { "Servidor: " + s.host, "Banco: " + s.database, "Usuário: " + s.user, std::string("Fim: concluída") })
        EXPECT_TRUE(Contem(registro, "\r\n" + linha + "\r\n")) << linha << "\n" << registro;
}

TEST_P(ConsoleComoAJanela, SendsEveryStatementTheWindowSendsAndPrintsItsMemo)
{
    const CasoNlanc& c = GetParam();
    BancoDeTeste daJanela;
    BancoDeTeste doConsole;
    daJanela.exec(kBancoDeExemplo);
    doConsole.exec(kBancoDeExemplo);

    JanelaDeTeste j(daJanela);
    j.janela->chkNumlanc->setChecked(c.nlanc);
    j.caixas.respostas = { Resposta::Sim };
    Modais modais;
    j.janela->BtnAtualizar->click();
    ASSERT_TRUE(Termina(*j.janela));
    // Window and console each work on a database of their own, filled alike, so the second run
    // does not start from counters the first has already moved.
    const auto janela = daJanela.comandos(j.dm.Conexao.threadId());

    ConsoleDeTeste console(doConsole);
    const Saida s = console.Rodar(c.nlanc ? std::vector<std::string> { "--nlanc" } : std::vector<std::string> {});
    ASSERT_EQ(s.codigo, 0) << s.erros;
    const auto sessoes = SessoesDoBanco(doConsole);
    ASSERT_EQ(sessoes.size(), 1U);
    std::vector<std::string> doConsoleComONome;
    for (std::string sql : doConsole.comandos(sessoes[0])) {
        // Statements that name their database would differ for that alone, so the console's name
        // is turned into the window's before comparing. Each search starts again from the
        // beginning, so the loop relies on the window's database name not containing the
        // console's.
        for (std::size_t p; (p = sql.find(doConsole.nome())) != std::string::npos;)
            sql.replace(p, doConsole.nome().size(), daJanela.nome());
        doConsoleComONome.push_back(sql);
    }
    EXPECT_EQ(doConsoleComONome, janela);
    // Two empty lists would also be equal; this makes sure there was a full run to compare.
    EXPECT_GT(janela.size(), 100U);

    EXPECT_EQ(ConteudoDosContadores(doConsole), ConteudoDosContadores(daJanela));
    const std::string memo = j.janela->ListTables->toPlainText().toStdString() + "\n";
    // The console's output has to be the memo, a line break and then the not-found list, with
    // nothing between or after. The memo's length marks where the second part begins.
    EXPECT_EQ(s.saida.substr(0, memo.size()), memo);
    ASSERT_EQ(modais.naoEncontradas.size(), 1);
    EXPECT_EQ(s.saida.substr(memo.size()), "Tabelas não encontradas:\n" + modais.naoEncontradas[0].toStdString());
}

INSTANTIATE_TEST_SUITE_P(, ConsoleComoAJanela, ::testing::ValuesIn(kComESemNlanc), PelaDescricao());
