// Server faults, each on a private server that the test stops and starts again.
#include "Confiabilidade.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using Icone = TCaixasDeMensagem::Icone;

// The log up to clientes plus the lines for dependentes and the closing one. Tests compare the
// whole memo with it, so a leftover or repeated line fails them.
QStringList LogCompleto()
{
    return kLogAteClientes
        + QStringList { "Tabela atualizada: DEPENDENTES", "Valor atualizado: 7", "", "Atualização concluída." };
}

// What a finished run leaves in sequenciador.
std::vector<std::string> SequenciadorDepoisDaAtualizacao()
{
    return { "sequenciador: clientes 4", "sequenciador: dependentes 7" };
}

std::vector<std::string> Sequenciador(Connection& c)
{
    return Conteudo(c, { "sequenciador" });
}

} // namespace

TEST(FalhasDoServidor, StoppedInTheMiddleOfARunTheErrorIsReportedAndNothingIsLost)
{
    // A long lock wait, so that the run is still waiting when the server stops.
    ServidorPrivado servidor({ "--lock-wait-timeout=120" });
    const ConnectionSettings s = CriarBanco(servidor, kTabelasDaAtualizacao);
    // Opened while no lock is held, so that start-up goes through and only the run has to wait.
    JanelaDeTeste j(s);
    ASSERT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();
    FechaNaoEncontradas modais;

    Connection trava;
    trava.open(s);
    trava.execute("lock tables dependentes write");
    QSignalSpy fim(j.janela.get(), &TFMain::AtualizacaoTerminada);
    j.janela->BtnAtualizar->click();
    // The server itself confirms that the run is waiting. Stopping it sooner could hit another
    // step and give another log.
    ASSERT_TRUE(QTest::qWaitFor([&] { return SessoesEsperandoTrava(trava, s.database) == 1; }, 10000));

    servidor.Parar();
    // 20 s is far below the 120 s lock wait, so the stop and not a timeout is what ends the run.
    ASSERT_TRUE(fim.wait(20000)) << "the run hangs after the server stopped";

    ASSERT_EQ(j.caixas.mostradas.size(), 1U);
    const auto relatorio = j.caixas.mostradas[0];
    EXPECT_EQ(relatorio.icone, Icone::Parar);
    EXPECT_EQ(relatorio.titulo, QString("Quorvel"));
    // Either text may come, depending on whether the client first sees the link drop or the
    // server's own shutdown error.
    const QStringList mensagensDoCliente
        = { "Lost connection to server during query.", "Server shutdown in progress." };
    EXPECT_TRUE(mensagensDoCliente.contains(relatorio.texto)) << relatorio.texto.toStdString();
    EXPECT_EQ(j.memo(), kLogAteClientes);
    EXPECT_TRUE(j.janela->BtnAtualizar->isEnabled());
    EXPECT_FALSE(j.janela->Progresso->isVisible());

    servidor.Iniciar();
    Connection admin;
    admin.open(s);
    // The counter of clientes was written before the stop and survives it, while dependentes still
    // has its old value because the run never got the table.
    EXPECT_EQ(Sequenciador(admin), (std::vector<std::string> { "sequenciador: clientes 4", "sequenciador: dependentes 2" }));

    // The window is still usable: the next run connects again and completes.
    ASSERT_TRUE(Atualizar(*j.janela));
    EXPECT_EQ(j.caixas.mostradas.size(), 1U) << j.textosDasCaixas().join("|").toStdString();
    // The whole memo equals one complete log, so the lines of the failed run must be gone when the
    // next one starts.
    EXPECT_EQ(j.memo(), LogCompleto());
    EXPECT_EQ(Sequenciador(admin), SequenciadorDepoisDaAtualizacao());
}

TEST(FalhasDoServidor, RestartedBetweenRunsTheNextRunConnectsAgainWithTheStartUpSettings)
{
    ServidorPrivado servidor;
    const ConnectionSettings s = CriarBanco(servidor, kTabelasDaAtualizacao);
    JanelaDeTeste j(s);
    FechaNaoEncontradas modais;
    // A complete first run, so that the session noted below is known to work before the server
    // goes away.
    ASSERT_TRUE(Atualizar(*j.janela));
    ASSERT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();
    const unsigned long primeiraSessao = j.dm.Conexao.threadId();

    // Settings read at start-up are the ones used: the file changed since does not count.
    j.dir.escrever("sistema_vora.ini", "[ip]\r\nusuario=ninguem\r\nsenha=00\r\n");
    servidor.Parar();
    servidor.Iniciar();
    Connection admin;
    admin.open(s);
    // A restarted server numbers its sessions afresh, so an old session could share the new one's
    // id. Emptying the log keeps its rows out of the query below.
    admin.execute("truncate table mysql.general_log");
    // Puts the counters back, so that the second run has something to write and the final values
    // cannot be left over from the first.
    admin.execute("update sequenciador set sequencia = '0'");

    ASSERT_TRUE(Atualizar(*j.janela));
    EXPECT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();
    EXPECT_EQ(j.memo(), LogCompleto());
    EXPECT_EQ(Sequenciador(admin), SequenciadorDepoisDaAtualizacao());
    EXPECT_EQ(j.janela->LblTabelas->text(), QString("Qtde tabelas: 2"));

    // The new session's first statements open the branch and the listing, before any of the run's.
    const unsigned long sessao = j.dm.Conexao.threadId();
    EXPECT_NE(sessao, primeiraSessao);
    // The log table keeps the order of arrival.
    const ResultRows log = admin.query(
        "select command_type, argument from mysql.general_log where thread_id = " + std::to_string(sessao));
    std::vector<std::string> comandos;
    for (const auto& linha : log.rows) {
        // Control statements are left out, so that the fixed positions checked below hold only the
        // login and the program's own work.
        if (!EhDeControle(linha[1].toText()))
            comandos.push_back(linha[0].toText() + ": " + linha[1].toText());
    }
    // The checks below index up to comandos[5], so a shorter list must stop the test here.
    ASSERT_GE(comandos.size(), 6U);
    EXPECT_EQ(comandos[0].rfind("Connect: " + s.user + "@", 0), 0U) << comandos[0];
    EXPECT_EQ(comandos[1], "Prepare: select filial_id,\r\nnome \r\nfrom filial\r\nwhere filial_id = ?");
    // The log shows the prepared statement with its bound value in place of the question mark,
    // which proves that branch 1 was asked for.
    EXPECT_EQ(comandos[2], "Execute: select filial_id,\r\nnome \r\nfrom filial\r\nwhere filial_id = '1'");
    EXPECT_EQ(comandos[3].rfind("Close stmt", 0), 0U) << comandos[3];
    EXPECT_EQ(comandos[4].rfind("Query: select s.nome_arquivo, s.sequencia from sequenciador64", 0), 0U) << comandos[4];
    // The first statement of the run proper. Its place after the listing shows that the data was
    // reopened before the tables were looked at.
    EXPECT_EQ(comandos[5], "Query: show tables like \"clientes\"");
}

TEST(FalhasDoServidor, DownAtStartUpTwoBoxesThenTheWindowAndALaterRunConnects)
{
    ServidorPrivado servidor;
    const ConnectionSettings s = CriarBanco(servidor, kTabelasDaAtualizacao);
    // Stopped only after the database has been made, so that the later run finds its tables.
    servidor.Parar();

    JanelaDeTeste j(s);
    ASSERT_EQ(j.caixas.mostradas.size(), 2U);
    const auto plana = j.caixas.mostradas[0];
    EXPECT_EQ(plana.icone, Icone::Nenhum);
    // The client's errno is unreliable here (EINPROGRESS where the port refused): match the rest.
    const QString naoConecta = "Can't connect to server on '127.0.0.1' (";
    // The prefix ends at the bracket, just before the number that may vary.
    EXPECT_TRUE(plana.texto.startsWith(naoConecta)) << plana.texto.toStdString();
    const auto relatorio = j.caixas.mostradas[1];
    EXPECT_EQ(relatorio.icone, Icone::Parar);
    EXPECT_EQ(relatorio.texto, QString("QSeq: Cannot perform this operation on a closed dataset."));
    EXPECT_TRUE(j.janela->isVisible());
    // With no branch read, both the number and the name in the label are empty.
    EXPECT_EQ(j.janela->LblFilial->text(), QString("Filial:  - "));
    EXPECT_TRUE(j.janela->ListTables->toPlainText().isEmpty());

    // Still down: the run cannot start and says why.
    ASSERT_TRUE(Atualizar(*j.janela));
    ASSERT_EQ(j.caixas.mostradas.size(), 3U);
    // No full stop after ')': its code is below that of the full stop.
    EXPECT_EQ(j.caixas.mostradas[2].texto, plana.texto);
    EXPECT_EQ(j.caixas.mostradas[2].icone, Icone::Parar);
    EXPECT_TRUE(j.janela->BtnAtualizar->isEnabled());

    servidor.Iniciar();
    FechaNaoEncontradas modais;
    ASSERT_TRUE(Atualizar(*j.janela));
    // Still the three boxes from before: the run that connects adds none.
    EXPECT_EQ(j.caixas.mostradas.size(), 3U) << j.textosDasCaixas().join("|").toStdString();
    EXPECT_EQ(j.memo(), LogCompleto());
    EXPECT_EQ(j.janela->LblTabelas->text(), QString("Qtde tabelas: 2"));
    Connection admin;
    admin.open(s);
    EXPECT_EQ(Sequenciador(admin), SequenciadorDepoisDaAtualizacao());
}

TEST(FalhasDoServidor, ClosingWhileTheServerIsFrozenEndsWithinSeconds)
{
    // The lock wait of 120 s is far longer than the limits below, so only the close can end the
    // run in time.
    ServidorPrivado servidor({ "--lock-wait-timeout=120" });
    const ConnectionSettings s = CriarBanco(servidor, kTabelasDaAtualizacao);
    JanelaDeTeste j(s);
    Connection trava;
    trava.open(s);
    trava.execute("lock tables dependentes write");
    j.janela->BtnAtualizar->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return SessoesEsperandoTrava(trava, s.database) == 1; }, 10000));

    // KILL QUERY cannot reach a frozen server: the link is dropped after a short wait.
    servidor.Congelar();
    QElapsedTimer relogio;
    relogio.start();
    j.janela->close();
    // Measured as soon as close() returns, so it shows that the call did not block on a server
    // that cannot answer. Hiding may follow later and is waited for next.
    EXPECT_LT(relogio.elapsed(), 3000) << "the window froze";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !j.janela->isVisible(); }, 5000)) << "the window does not close";
    EXPECT_FALSE(j.janela->EmAtualizacao());
    EXPECT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();

    // Must come before the new connection, since a frozen server would not answer its login.
    servidor.Descongelar();
    Connection admin;
    admin.open(s);
    // dependentes keeps its old value: the session that was dropped wrote nothing more once the
    // server ran again.
    EXPECT_EQ(Sequenciador(admin), (std::vector<std::string> { "sequenciador: clientes 4", "sequenciador: dependentes 2" }));
}
