/*
 * Runs the update from its window against real databases and checks what the technician sees and
 * what the tables hold afterwards. Most tests prepare a BancoDeTeste, open a JanelaDeTeste on it,
 * click BtnAtualizar, wait for the run to end, and then compare the message boxes, the memo and
 * the stored counters. The cases cover a full run with NLanc, a counter kept from going down, an
 * unknown branch, a failing table and a close in mid-run. The parameterised test at the end builds
 * its own window on a private server, because it needs a short session timeout.
 */
#include "Casos.h"
#include "Console.h"
#include "JanelaDeTeste.h"
#include "ServidorPrivado.h"
#include "Tabelas.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using Caixa = TCaixasDeMensagem::Caixa;
using Resposta = TCaixasDeMensagem::Resposta;

// A technician who leaves the NLanc question open for a while before answering it.
class CaixasQueDemoram : public TCaixasDeMensagem {
public:
    // Answers within the call itself. Only a yes/no box waits; an Ok box is answered at once, so
    // an error box adds no delay.
    void Abrir(QWidget*, const Caixa& caixa, QObject*, Depois depois) override
    {
        mostradas.push_back(caixa);
        if (caixa.botoes == Botoes::SimNao) {
            // Called before the wait, so that it sees the link as it was when the question opened.
            if (aoPerguntar)
                aoPerguntar();
            std::this_thread::sleep_for(demora);
        }
        if (depois)
            depois(caixa.botoes == Botoes::Ok ? Resposta::Ok : resposta);
    }

    std::vector<Caixa> mostradas;
    std::function<void()> aoPerguntar;
    std::chrono::milliseconds demora { 0 };
    Resposta resposta = Resposta::Sim;
};

// One answer to the question, with the memo's first line and the nlanc_id it must leave.
struct CasoDaPergunta {
    const char* descricao;
    Resposta resposta;
    const char* primeiraLinha;
    const char* nlanc;
};

const CasoDaPergunta kRespostas[] = {
    { "answered yes", Resposta::Sim, "Alteração de Nlanc concluída.", "88" },
    { "answered no", Resposta::Nao, "Alteração de Nlanc cancelada.", "5" },
};

class AtualizarDepoisDaPergunta : public ::testing::TestWithParam<CasoDaPergunta> {};

// A store whose clientes counter, 10, is above what its data gives (3).
ConnectionSettings ContadorAcimaDosDados(BancoDeTeste& banco)
{
    banco.exec(kTabelasBase);
    // 3001 ends in the branch code 001, and without it leaves 3. The table has no filial_id
    // column, so the key alone decides.
    banco.exec({ "insert into sequenciador values ('clientes', '10')",
        "create table clientes (clientes_id bigint primary key)", "insert into clientes values (3001)" });
    return banco.settings();
}

} // namespace

TEST(Atualizar, TickedConfirmedRunAdjustsNlancLogsAndListsTheMissingTables)
{
    BancoDeTeste banco;
    banco.exec(kTabelasBase);
    // The nlanc expected below is 88, from the movment row with 1, and not the greater 99, whose
    // row has 2. In clientes, 4001 without its 001 gives the 4 in the memo.
    banco.exec({ kCriaNlanc, "insert into nlanc values (5)", kCriaMovment, "insert into movment values (88, 1), (99, 2)",
        "create table clientes (clientes_id bigint primary key, filial_id int)", "insert into clientes values (4001, 1)" });
    // With clientes these make six tables found, the number that the counts below rest on.
    for (const char* nome : { "dependentes", "produto", "impressoras", "empresa", "formapgto_tipospgto" })
        banco.exec({ std::string("create table ") + nome + " (id bigint primary key)" });
    JanelaDeTeste j(banco);
    j.caixas.respostas = { Resposta::Sim };
    FechaNaoEncontradas modais;

    j.janela->chkNumlanc->setChecked(true);
    // Created before the click, so that the end of the run cannot be missed.
    QSignalSpy fim(j.janela.get(), &TFMain::AtualizacaoTerminada);
    j.janela->BtnAtualizar->click();
    EXPECT_FALSE(j.janela->BtnAtualizar->isEnabled()) << "a second run cannot start";
    ASSERT_TRUE(fim.wait(20000));

    ASSERT_EQ(j.caixas.mostradas.size(), 1U);
    const Caixa& pergunta = j.caixas.mostradas[0];
    EXPECT_EQ(pergunta.titulo, QString("Atenção"));
    EXPECT_EQ(pergunta.texto, QString("Deseja Realmente Ajustar a Nlanc?"));
    EXPECT_EQ(pergunta.icone, TCaixasDeMensagem::Icone::Pergunta);
    EXPECT_EQ(pergunta.botoes, TCaixasDeMensagem::Botoes::SimNao);
    EXPECT_EQ(pergunta.padrao, Resposta::Sim);

    const QStringList memo = j.memo();
    EXPECT_EQ(memo.mid(0, 7),
        QStringList({ "Alteração de Nlanc concluída.", "", "Iniciando atualização de registros...", "",
            "Tabela atualizada: CLIENTES", "Valor atualizado: 4", "" }));
    // Four opening lines, three for each of the six tables (name, value, blank) and the closing
    // one: 23.
    EXPECT_EQ(memo.size(), 4 + 6 * 3 + 1);
    EXPECT_EQ(memo.back(), QString("Atualização concluída."));
    EXPECT_EQ(banco.valor("select nlanc_id from nlanc"), "88");
    EXPECT_EQ(j.janela->LblTabelas->text(), QString("Qtde tabelas: 6"));

    ASSERT_EQ(modais.textos.size(), 1);
    EXPECT_EQ(modais.titulos[0], QString("Tabelas não encontradas"));
    EXPECT_TRUE(modais.textos[0].startsWith("formapgto\ntabela_desconto\n"));
    EXPECT_TRUE(modais.textos[0].endsWith("remanejamento\norcament\n"));
    // 79 tables less the six created above leaves 73 names, each ended by a line break.
    EXPECT_EQ(modais.textos[0].count('\n'), 79 - 6);

    EXPECT_TRUE(j.janela->chkNumlanc->isChecked()) << "a run does not reset the box";
    EXPECT_TRUE(j.janela->BtnAtualizar->isEnabled());
    EXPECT_FALSE(j.janela->Progresso->isVisible());
}

TEST(Atualizar, WithDescerZeroInTheSettingsFileACounterTheDataWouldLowerIsKept)
{
    BancoDeTeste banco;
    const ConnectionSettings s = ContadorAcimaDosDados(banco);
    // The data gives 3 and the counter holds 10, so only descer=0 stands between this run and a
    // lower counter.
    JanelaDeTeste j(ArquivoIni(s, s.password) + "[Quorvel]\r\ndescer=0\r\n", s.port);
    FechaNaoEncontradas modais;
    QSignalSpy fim(j.janela.get(), &TFMain::AtualizacaoTerminada);
    j.janela->BtnAtualizar->click();
    ASSERT_TRUE(fim.wait(20000));

    EXPECT_TRUE(j.caixas.mostradas.empty());
    // The NLanc box was not ticked, so no question was asked and the memo starts directly with the
    // run.
    EXPECT_EQ(j.memo().mid(0, 5),
        QStringList({ "Iniciando atualização de registros...", "", "Tabela mantida: CLIENTES",
            "Valor mantido: 10, acima do que os dados dão (3)", "" }));
    EXPECT_EQ(j.memo().back(), QString("Atualização concluída."));
    EXPECT_EQ(banco.valor("select sequencia from sequenciador where nome_arquivo = 'clientes'"), "10");
}

// What the file held at start-up is what every run takes: a file changed since does not count.
TEST(Atualizar, TheSettingsFileIsReadAtStartUpAndNotAgainForARun)
{
    BancoDeTeste banco;
    const ConnectionSettings s = ContadorAcimaDosDados(banco);
    JanelaDeTeste j(ArquivoIni(s, s.password) + "[Quorvel]\r\ndescer=0\r\n", s.port);
    // The rewritten file no longer has descer=0; the 10 still kept below shows that the run did
    // not read it. The temporary stream closes at the end of this statement, so the new text is on
    // disk before the run.
    std::ofstream(j.ini, std::ios::binary | std::ios::trunc) << ArquivoIni(s, s.password);
    FechaNaoEncontradas modais;
    ASSERT_TRUE(Atualizar(*j.janela, 20000));

    EXPECT_EQ(j.memo().mid(2, 1), QStringList({ "Tabela mantida: CLIENTES" }));
    EXPECT_EQ(banco.valor("select sequencia from sequenciador where nome_arquivo = 'clientes'"), "10");
}

TEST(Atualizar, AnUnknownBranchRefusesToRunAndLeavesTheMemo)
{
    BancoDeTeste banco;
    banco.exec(kTabelasBase);
    banco.exec({ "insert into sequenciador values ('clientes', '10')" });
    JanelaDeTeste j(banco, "7");
    j.janela->BtnAtualizar->click();
    Sossegar(*j.janela);

    ASSERT_EQ(j.caixas.mostradas.size(), 1U);
    EXPECT_EQ(j.caixas.mostradas[0].icone, TCaixasDeMensagem::Icone::Parar);
    EXPECT_EQ(j.caixas.mostradas[0].texto,
        QString("Filial não encontrada. Verifique a chave CodFisica do arquivo sistema_vora.ini."));
    // The listing from start-up is still there: a refused run does not clear the memo.
    EXPECT_EQ(j.memo(), QStringList({ "CLIENTES - 10" }));
    EXPECT_FALSE(j.janela->EmAtualizacao());
}

TEST(Atualizar, AnErrorReachesTheDefaultReportAndTheLogKeepsItsLines)
{
    BancoDeTeste banco;
    banco.exec(kTabelasBase);
    // paf_req25_r06 is read through its ex table, which is not created here, so the run fails
    // there, after clientes has been done.
    banco.exec({ "create table clientes (clientes_id bigint primary key)", "insert into clientes values (3001)",
        "create table paf_req25_r06 (id int)" });
    JanelaDeTeste j(banco);
    FechaNaoEncontradas modais;
    QSignalSpy fim(j.janela.get(), &TFMain::AtualizacaoTerminada);
    j.janela->BtnAtualizar->click();
    ASSERT_TRUE(fim.wait(20000));

    ASSERT_EQ(j.caixas.mostradas.size(), 1U);
    EXPECT_EQ(j.caixas.mostradas[0].icone, TCaixasDeMensagem::Icone::Parar);
    EXPECT_EQ(j.caixas.mostradas[0].texto, QString::fromStdString("Table '" + banco.nome() + ".paf_req25_r06ex' doesn't exist."));
    // The lines of the table done before the error stay, and no closing line follows them.
    EXPECT_EQ(j.memo(),
        QStringList({ "Iniciando atualização de registros...", "", "Tabela atualizada: CLIENTES", "Valor atualizado: 3", "" }));
    // Many tables are missing here too, but a run that failed does not list them.
    EXPECT_TRUE(modais.textos.isEmpty());
    EXPECT_TRUE(j.janela->BtnAtualizar->isEnabled());
}

TEST(Atualizar, ClosingDuringALockWaitStopsTheRunPromptly)
{
    BancoDeTeste banco;
    banco.exec(kTabelasBase);
    // The lock belongs to this session, so the window's own session blocks when it reads clientes.
    banco.exec({ "create table clientes (clientes_id bigint primary key)", "insert into clientes values (3001)",
        "lock tables clientes write" });
    JanelaDeTeste j(banco);
    j.janela->BtnAtualizar->click();
    // Gives the run time to reach the locked table while the window's events go on being handled.
    QTest::qWait(400);
    ASSERT_TRUE(j.janela->EmAtualizacao());
    EXPECT_TRUE(j.janela->Progresso->isVisible());

    const auto inicio = std::chrono::steady_clock::now();
    j.janela->close();
    EXPECT_TRUE(j.janela->isVisible()) << "it closes once the run has stopped";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !j.janela->isVisible(); }, 2000));
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2));
    EXPECT_FALSE(j.janela->EmAtualizacao());
    // The statement cut by the stop must not be shown as an error.
    EXPECT_TRUE(j.caixas.mostradas.empty());
    // Needed before the count: a session holding LOCK TABLES can read only the tables it locked,
    // and sequenciador is not among them.
    banco.exec({ "unlock tables" });
    // No counter was written, since the run was stopped while still waiting for clientes.
    EXPECT_EQ(banco.valor("select count(*) from sequenciador"), "0");
}

TEST_P(AtualizarDepoisDaPergunta, TheLinkIsCheckedAgainOnceTheNlancQuestionIsAnswered)
{
    const CasoDaPergunta& c = GetParam();
    // The server drops a session idle for 2 s; the question stays open for 3.
    ServidorPrivado servidor({ "--wait-timeout=2" });
    ConnectionSettings s = servidor.settings();
    {
        // This first connection names no database, as the one used here does not exist yet;
        // s.database is set only after it has been created.
        Connection admin;
        admin.open(s);
        admin.execute("create database quorvel_pergunta");
        admin.execute("use quorvel_pergunta");
        for (const auto& sql : kBancoDeExemplo)
            admin.execute(sql);
    }
    s.database = "quorvel_pergunta";
    DiretorioTemporario dir;
    const auto ini = dir.escrever("sistema_vora.ini", ArquivoIni(s, s.password));
    TDM dm(ini, s.port);
    CaixasQueDemoram caixas;
    caixas.resposta = c.resposta;
    caixas.demora = std::chrono::milliseconds(3000);
    unsigned long sessaoNaPergunta = 0;
    // Notes the session in use when the question opens, to compare with the one in use after the
    // run.
    caixas.aoPerguntar = [&] { sessaoNaPergunta = dm.Conexao.threadId(); };
    TFMain janela(dm, caixas, { dir.caminho() / "registros" });
    QSignalSpy aberta(&janela, &TFMain::Aberta);
    aberta.wait(20000);
    // A box here would be an error from the opening, and would spoil the count below. The message
    // reads the first box only when the assertion fails, that is, when there is one.
    ASSERT_TRUE(caixas.mostradas.empty()) << caixas.mostradas[0].texto.toStdString();
    FechaNaoEncontradas modais;

    janela.chkNumlanc->setChecked(true);
    QSignalSpy fim(&janela, &TFMain::AtualizacaoTerminada);
    janela.BtnAtualizar->click();
    ASSERT_TRUE(fim.wait(30000));

    // The question only: no "server has gone away".
    QStringList textos;
    // Joined into the failure message, so that an unexpected box shows its text.
    for (const auto& caixa : caixas.mostradas)
        textos << caixa.texto;
    ASSERT_EQ(caixas.mostradas.size(), 1U) << textos.join("|").toStdString();
    EXPECT_EQ(caixas.mostradas[0].texto, QString("Deseja Realmente Ajustar a Nlanc?"));
    const QStringList memo = janela.ListTables->toPlainText().split('\n');
    EXPECT_EQ(memo.front(), QString(c.primeiraLinha));
    EXPECT_EQ(memo.back(), QString("Atualização concluída."));
    // The session that the question outlived was replaced before the run.
    EXPECT_NE(sessaoNaPergunta, 0U);
    EXPECT_NE(dm.Conexao.threadId(), sessaoNaPergunta);
    Connection admin;
    admin.open(s);
    // group_concat joins the rows, so a second nlanc row would make the text differ and fail the
    // test.
    EXPECT_EQ(admin.query("select group_concat(nlanc_id) from nlanc").rows.at(0).at(0).toText(), c.nlanc);
    // The same counter is expected for both answers: a no cancels the NLanc adjustment, not the
    // update of the tables.
    EXPECT_EQ(admin.query("select sequencia from sequenciador where nome_arquivo = 'clientes'").rows.at(0).at(0).toText(),
        "12");
}

// The empty first argument gives the suite no prefix.
INSTANTIATE_TEST_SUITE_P(, AtualizarDepoisDaPergunta, ::testing::ValuesIn(kRespostas), PelaDescricao());
