// What a run adds around the statements it exists to send: the update lock, the check of each
// counter before it is written, the NLanc journal and the strict session.
#include "AjusteNlanc.h"
#include "AutocommitOff.h"
#include "Casos.h"
#include "Catalogo.h"
#include "Erros.h"
#include "Fixture.h"
#include "ServidorPrivado.h"
#include "Tabelas.h"
#include "TravaDaAtualizacao.h"

#include <filesystem>

namespace {

// The state nearly every test here starts from, and the source of its numbers. For branch 1 the
// greatest clientes key is 4001, which gives counter 4 in place of '1', and the greatest entry in
// movment is 700 in place of nlanc's 555. The larger 9002 and 900 belong to branch 2 and must not
// be chosen.
const std::vector<std::string> kBase = {
    kCriaSequenciador,
    kCriaSequenciador64,
    "insert into sequenciador values ('clientes', '1')",
    "create table clientes (clientes_id bigint primary key)",
    "insert into clientes values (4001), (9002)",
    kCriaNlanc,
    "insert into nlanc values (555)",
    kCriaMovment,
    "insert into movment values (700, 1), (650, 1), (900, 2)",
};

// An SQL expression, not a name: the server works it out from the current database, so runs on
// different databases don't block one another. "quorvel." takes 8 characters and the database at
// most 56, which keeps the whole within the 64 that MySQL allows for a lock's name.
const char* const kNomeDaTrava = "concat(\"quorvel.\", left(database(), 56))";

class Salvaguardas : public BancoConectado {
protected:
    void SetUp() override
    {
        // The base comes first because it provides the connection that the next two lines use.
        BancoConectado::SetUp();
        banco.exec(kBase);
        dm.AbreSequenciador(true);
    }

    // Runs a fresh update for branch 1 and gives back the error's message, or "(nothing raised)".
    // The log goes to registro, which keeps adding up when a test calls this more than once.
    std::string executar(OpcaoNlanc nlanc = OpcaoNlanc::NaoAjustar)
    {
        TAtualizacaoSequenciador atualizacao(dm, 1, registro, diario);
        return MensagemDe([&] { atualizacao.Executar(nlanc); });
    }

    // A journal as an adjustment interrupted after its TRUNCATE leaves it; its file.
    std::filesystem::path deixarDiario(const std::vector<std::vector<Value>>& linhas, const std::string& bancoDoDiario = {})
    {
        // No identity is filled in, so such a journal is told apart by its server and database
        // names alone. An empty bancoDoDiario means the database of the test itself.
        ConteudoNlanc c;
        c.servidor = banco.settings().host;
        c.banco = bancoDoDiario.empty() ? banco.nome() : bancoDoDiario;
        c.colunas = { "nlanc_id" };
        c.linhas = linhas;
        return diario.Gravar(c);
    }

    RegistroDeTeste registro;
};

// A journal found at the start of a run and what must become of it: put back, set aside or left
// alone. The two flags are separate because a journal set aside no longer exists under its own
// name but does exist under a longer one.
struct CasoDiario {
    const char* descricao;
    std::vector<std::string> antes;    // what nlanc holds when the program comes back
    std::string bancoDoDiario;         // empty: this database
    std::string nlancDepois;
    bool diarioFica;                   // still under its own name
    bool guardadoAParte;
    std::string trechoDoAviso;
};

// The old rows return only to an empty table. Once nlanc holds something, here 901, putting 555
// back would overwrite newer data, so the journal is set aside. A journal of another database
// stays where it is, for a run on that database, and nlanc stays empty.
const CasoDiario kDiariosDeixados[] = {
    { "nlanc empty: the old rows go back", { "truncate table nlanc" }, "", "555", false, false,
        "A tabela nlanc estava vazia e foi restaurada com nlanc_id = 555" },
    { "nlanc written since: kept aside", { "truncate table nlanc", "insert into nlanc values (901)" }, "", "901",
        false, true, "A tabela nlanc já tem nlanc_id = 901 e não foi alterada" },
    { "another database's journal: left alone", { "truncate table nlanc" }, "outro_banco", "", true, false,
        "é do banco outro_banco" },
};

class SalvaguardasComDiario : public Salvaguardas, public ::testing::WithParamInterface<CasoDiario> {};

struct CasoEstrito {
    const char* descricao;
    OpcaoNlanc nlanc;
    std::string mensagem;
};

// Both values are too large for their columns: 193 for a tinyint, which ends at 127, and
// 3000000000 for an int, which ends at 2147483647. The NLanc option decides which of the two the
// run meets.
const CasoEstrito kValoresGrandes[] = {
    { "nlanc_id too small for the greatest entry", OpcaoNlanc::Ajustar,
        "Out of range value for column 'nlanc_id' at row 1" },
    { "sequencia too small for the counter", OpcaoNlanc::NaoAjustar,
        "Out of range value for column 'sequencia' at row 1" },
};

// Not based on BancoConectado, since it needs a server started with a different SQL mode and makes
// its own connections.
class SessaoEstrita : public ::testing::TestWithParam<CasoEstrito> {};

} // namespace

TEST_F(Salvaguardas, EachCounterIsCheckedAndWrittenInATransactionOfItsOwnUnderTheUpdateLock)
{
    EXPECT_EQ(executar(), "(nothing raised)");
    // Only the statements of the program's own session, picked by its thread id, so those the test
    // sends through other connections don't mix in.
    const auto todos = banco.comandos(dm.Conexao.threadId());
    const auto inicio = std::find(todos.begin(), todos.end(), "show tables like \"clientes\"");
    ASSERT_NE(inicio, todos.end());
    // The slice below starts four statements before the table's first one; without this check it
    // could begin ahead of the list.
    ASSERT_GE(std::distance(todos.begin(), inicio), 4);
    const std::vector<std::string> clientes(inicio - 4, inicio + 7);
    // The order is the point. The update lock comes first, then both counter tables are read at
    // once, then autocommit goes off. The key 4001 loses its last three digits and gives 4. The
    // entry is then read again with "for update", which holds it until the commit, so no one can
    // change it between the check and the write.
    EXPECT_EQ(clientes,
        (std::vector<std::string> {
            std::string("select get_lock(") + kNomeDaTrava + ", 0)",
            "select nome_arquivo, sequencia from sequenciador lock in share mode",
            "select nome_arquivo, sequencia from sequenciador64 lock in share mode",
            "SET SESSION autocommit = 0",
            "show tables like \"clientes\"",
            "show fields from clientes",
            "show fields from clientes",
            "select SUBSTRING(max(clientes_id), 1, LENGTH(max(clientes_id))-3) \r\nfrom clientes\r\nwhere clientes_id like \"%001\"",
            "select sequencia from sequenciador where nome_arquivo = \"clientes\" for update",
            "replace into sequenciador(nome_arquivo,sequencia) values(\"clientes\",\"4\")",
            "commit",
        }));
    // Autocommit comes back before the listing is read again (the log drops its leading blank).
    ASSERT_GE(todos.size(), 3U);
    const std::string listagem = dm.QSeq.sql().substr(dm.QSeq.sql().find_first_not_of(' '));
    // The update lock is the last thing let go: until then, another run can't start while this one
    // is still reading its results.
    EXPECT_EQ(std::vector<std::string>(todos.end() - 3, todos.end()),
        (std::vector<std::string> {
            "SET SESSION autocommit = 1",
            listagem,
            std::string("select release_lock(") + kNomeDaTrava + ")",
        }));
    EXPECT_EQ(banco.valor("select sequencia from sequenciador where nome_arquivo = 'clientes'"), "4");
}

// A server with snapshot isolation (MariaDB 11.6 on, by default) refuses to lock an entry that
// changed since the transaction's first read, the table's reading: that entry moved.
TEST_F(Salvaguardas, AnEntryChangedSinceTheTablesReadingMovedAlsoUnderSnapshotIsolation)
{
    try {
        // A server that doesn't know this variable answers with an error, and the test is skipped
        // there rather than failed.
        dm.Conexao.execute("SET SESSION innodb_snapshot_isolation = ON");
    } catch (const ErroDoServidor&) {
        GTEST_SKIP() << "this server has no snapshot isolation";
    }
    TAtualizacaoSequenciador atualizacao(dm, 1, registro, diario);
    AutocommitOff semAutocommit(dm.Conexao);
    // This read fixes the transaction's snapshot before the other session's change. Without it the
    // snapshot would be taken later, would already contain the '2', and the conflict would not
    // arise.
    dm.Conexao.query("select max(clientes_id) from clientes");
    Connection caixa;
    caixa.open(banco.settings());
    caixa.execute("update sequenciador set sequencia = '2' where nome_arquivo = 'clientes'");

    // What the run believes the entry holds, keyed by table and entry. It says "1" while the
    // database now says '2'.
    const TAtualizacaoSequenciador::Leitura antes { { "sequenciador/clientes", "1" } };
    // False means that the entry moved and nothing was written. The server's refusal to lock the
    // row must come out as this answer and not as an exception.
    EXPECT_FALSE(atualizacao.GravaSequenciaPaf(semAutocommit, "clientes", "4", antes));
    semAutocommit.restore();
    // The other session's 2 has survived; a 4 here would mean that its change was overwritten.
    EXPECT_EQ(banco.valor("select sequencia from sequenciador where nome_arquivo = 'clientes'"), "2");
}

TEST_F(Salvaguardas, TheNlancCounterIsCheckedAndReplacedUnderATableLock)
{
    EXPECT_EQ(executar(OpcaoNlanc::Ajustar), "(nothing raised)");
    const auto todos = banco.comandos(dm.Conexao.threadId());
    const auto inicio = std::find(todos.begin(), todos.end(), std::string("select get_lock(") + kNomeDaTrava + ", 0)");
    ASSERT_GE(std::distance(inicio, todos.end()), 10);
    // The first two reads choose the new value without blocking anyone for long. The table is then
    // locked and read again, since it may have changed in between. TRUNCATE commits on its own and
    // can't be rolled back, which is why the journal is written just before it. The counters are
    // read only after the table is unlocked.
    EXPECT_EQ(std::vector<std::string>(inicio + 1, inicio + 10),
        (std::vector<std::string> {
            "select * from nlanc lock in share mode",
            "select max(numlanc) from movment where filial_id = (1)",
            "lock tables nlanc write",
            "select * from nlanc for update",
            // The server's identity, for the journal written then.
            ConsultaDaIdentidade(banco.ehMySQL()),
            "truncate table nlanc",
            "replace into nlanc(nlanc_id) values(700)",
            "unlock tables",
            "select nome_arquivo, sequencia from sequenciador lock in share mode",
        }));
}

TEST_F(Salvaguardas, ASecondRunOnTheSameDatabaseIsRefusedAtOnce)
{
    // The lock belongs to a connection, so a second one is needed to play the other run; the same
    // session could take it again without being refused.
    Connection outra;
    outra.open(banco.settings());
    ASSERT_EQ(outra.query(std::string("select get_lock(") + kNomeDaTrava + ", 0)").rows[0][0].toText(), "1");

    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(executar(OpcaoNlanc::Ajustar), kOutraAtualizacaoEmAndamento);
    // The wait asked for in get_lock is 0, so the refusal should be immediate. Two seconds leave
    // room for a slow machine yet would expose a run that waits.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2));
    // An empty log and the two old values show that the refusal comes before the run has begun
    // anything, even with the NLanc adjustment asked for.
    EXPECT_TRUE(registro.linhas().empty());
    EXPECT_EQ(banco.valor("select sequencia from sequenciador where nome_arquivo = 'clientes'"), "1");
    EXPECT_EQ(banco.valor("select nlanc_id from nlanc"), "555");

    // Released by its holder, the next run goes ahead and lets it go at its end.
    outra.query(std::string("select release_lock(") + kNomeDaTrava + ")");
    EXPECT_EQ(executar(), "(nothing raised)");
    // The other session can take the lock again, which proves that the finished run released it
    // although its connection is still open.
    EXPECT_EQ(outra.query(std::string("select get_lock(") + kNomeDaTrava + ", 0)").rows[0][0].toText(), "1");
}

TEST_F(Salvaguardas, TheNlancJournalExistsOnlyWhileTheTableMayBeEmpty)
{
    EXPECT_EQ(executar(OpcaoNlanc::Ajustar), "(nothing raised)");
    EXPECT_EQ(banco.valor("select group_concat(nlanc_id) from nlanc"), "700");
    // A run that ended well leaves no journal; one left here would be taken by the next run for an
    // interrupted adjustment.
    EXPECT_EQ(ArquivosDoDiario(diario), std::vector<std::filesystem::path> {});

    // A replace the table refuses: the old rows go back, and the journal with them.
    banco.exec({ "drop table nlanc", "create table nlanc (contador tinyint not null)", "insert into nlanc values (12)" });
    // The new table has no nlanc_id column, so the REPLACE fails after the TRUNCATE has emptied
    // it. The user must see the server's own message, with nothing added, because the restore
    // worked in full.
    EXPECT_EQ(executar(OpcaoNlanc::Ajustar), banco.erroDe("replace into nlanc(nlanc_id) values(700)"));
    EXPECT_EQ(banco.valor("select group_concat(contador) from nlanc"), "12");
    EXPECT_EQ(ArquivosDoDiario(diario), std::vector<std::filesystem::path> {});
}

TEST_P(SalvaguardasComDiario, AJournalLeftBehindIsActedOnBeforeTheNextRun)
{
    const CasoDiario& c = GetParam();
    // The table is put in its later state before the journal is made, as it would be found after
    // an interruption.
    banco.exec(c.antes);
    const auto arquivo = deixarDiario({ { Value("555") } }, c.bancoDoDiario);

    // Run without the NLanc adjustment: a journal left behind is dealt with whatever this run was
    // asked to do.
    EXPECT_EQ(executar(), "(nothing raised)");
    ASSERT_EQ(registro.avisos().size(), 1U);
    EXPECT_NE(registro.avisos()[0].find(c.trechoDoAviso), std::string::npos) << registro.avisos()[0];
    // group_concat over an empty table gives NULL, and ifnull turns it into the empty text that
    // the third case expects.
    EXPECT_EQ(banco.valor("select ifnull(group_concat(nlanc_id), '') from nlanc"), c.nlancDepois);
    EXPECT_EQ(std::filesystem::exists(arquivo), c.diarioFica);
    bool guardado = false;
    for (const auto& f : std::filesystem::directory_iterator(pasta.caminho())) {
        // A journal set aside keeps its name and gains a suffix after a dot, so it is found by
        // prefix. It is deleted here once it has been noted.
        if (f.path().filename().string().rfind(arquivo.filename().string() + ".", 0) == 0) {
            guardado = true;
            std::filesystem::remove(f.path());
        }
    }
    EXPECT_EQ(guardado, c.guardadoAParte);
    // Whichever way the journal was handled, it gave one warning and didn't keep the run from
    // finishing.
    EXPECT_EQ(registro.linhas().back(), "Atualização concluída.");
}

INSTANTIATE_TEST_SUITE_P(, SalvaguardasComDiario, ::testing::ValuesIn(kDiariosDeixados), PelaDescricao());

TEST(DiarioNlanc, KeepsEveryValueAsItWas)
{
    DiretorioTemporario pasta;
    const TDiarioNlanc diario({ pasta.caminho() });
    EXPECT_TRUE(diario.Deixados().empty());
    ConteudoNlanc c;
    c.servidor = "loja\t01";
    c.banco = "talmo";
    // Tabs and a backslash in the names, because the journal is a text of lines and fields: these
    // would be confused with its own marks if they were written as they are.
    c.identidade = IdentidadeDoBanco { "0774149c-07cc", "loja\t01", "3306", "talmo\\", "2027-01-03 23:16:33" };
    c.colunas = { "nlanc_id", "obs" };
    // The second row has a backslash, a tab and both line end characters in one value, and the
    // first has a null. All must come back as they were, or a restore would put altered rows into
    // nlanc.
    c.linhas = { { Value("193"), Value::null() }, { Value("7"), Value("a\\b\tc\nd\re") } };
    const auto arquivo = diario.Gravar(c);
    const auto deixados = diario.Deixados();
    ASSERT_EQ(deixados.size(), 1U);
    EXPECT_EQ(deixados[0].arquivo, arquivo);
    ASSERT_TRUE(deixados[0].conteudo) << deixados[0].problema;
    const ConteudoNlanc& lido = *deixados[0].conteudo;
    EXPECT_EQ(lido.servidor, c.servidor);
    EXPECT_EQ(lido.banco, c.banco);
    EXPECT_EQ(lido.identidade, c.identidade);
    EXPECT_EQ(lido.colunas, c.colunas);
    EXPECT_EQ(lido.Descricao(), c.Descricao());
    // Checked apart from the description above: a null that came back as text would be restored as
    // text.
    EXPECT_TRUE(lido.linhas[0][1].isNull());

    // Cut short, it is refused rather than half restored.
    pasta.escrever(arquivo.filename().string(), "Quorvel: linhas de nlanc antes do ajuste\nservidor=x\nbanco=y\n");
    const auto cortado = diario.Deixados();
    ASSERT_EQ(cortado.size(), 1U);
    EXPECT_FALSE(cortado[0].conteudo);
    // The cut file has its heading, server and database but no rows. It is still listed, with the
    // reason in problema, so the caller can report it instead of missing it.
    EXPECT_NE(cortado[0].problema.find("não é um registro de ajuste da Nlanc legível"), std::string::npos);
}

// A value the column cannot hold, fitted by a non-strict server, is an error and is not kept.
TEST_P(SessaoEstrita, OnAServerWithoutStrictModeAValueTheColumnCannotHoldEndsTheRun)
{
    const CasoEstrito& c = GetParam();
    // An empty SQL mode makes this server shorten a value to fit the column with just a warning.
    // The errors expected below can therefore only come from what the run itself sets.
    ServidorPrivado servidor({ "--sql-mode=" });
    Connection admin;
    admin.open(servidor.settings());
    admin.execute("create database quorvel_estrito");
    admin.execute("use quorvel_estrito");
    // The counter column is made an int here so that it is too small: 3000000000001 without its
    // last three digits is 3000000000.
    for (const std::string& sql : SequenciadoresCom("int"))
        admin.execute(sql);
    for (const char* sql : {
             "insert into sequenciador values ('clientes', 1)",
             "create table clientes (clientes_id bigint primary key)",
             "insert into clientes values (3000000000001)",
             "create table nlanc (nlanc_id tinyint not null)",
             "insert into nlanc values (12)",
             kCriaMovment,
             "insert into movment values (193, 1)",
         })
        admin.execute(sql);
    TDM dm;
    const ConnectionSettings s = servidor.settings("quorvel_estrito");
    dm.Conectar(s.host, s.database, s.user, s.password, s.port);
    dm.AbreSequenciador(true);
    DiretorioTemporario pasta;

    RegistroDeTeste registro;
    TAtualizacaoSequenciador atualizacao(dm, 1, registro, TDiarioNlanc({ pasta.caminho() }));
    EXPECT_EQ(MensagemDe([&] { atualizacao.Executar(c.nlanc); }), c.mensagem);
    for (const auto& linha : registro.linhas())
        EXPECT_EQ(linha.find("3000000000"), std::string::npos) << "logged as written: " << linha;
    // With the adjustment, the 193 is refused after nlanc was emptied, so the 12 has to have been
    // put back. Without it the table was not touched. The same value is right for both cases.
    EXPECT_EQ(admin.query("select group_concat(nlanc_id) from nlanc").rows[0][0].toText(), "12");
    // Also 1 in both cases: NLanc is adjusted ahead of the counters, so its failure ends the run
    // before they are reached, and the counter's own failure leaves the old entry in place.
    EXPECT_EQ(admin.query("select sequencia from sequenciador").rows[0][0].toText(), "1");
    // The session the run leaves commits each statement again.
    EXPECT_EQ(dm.Conexao.query("select @@session.autocommit").rows.at(0).at(0).toText(), "1");
}

INSTANTIATE_TEST_SUITE_P(, SessaoEstrita, ::testing::ValuesIn(kValoresGrandes), PelaDescricao());

TEST_F(Salvaguardas, TheSessionBoundsItsWaitsCommitsEachStatementAndKeepsTheServersMode)
{
    const ResultRows r = dm.Conexao.query("select @@session.lock_wait_timeout, @@session.innodb_lock_wait_timeout,"
                                          " @@session.wait_timeout, @@session.sql_mode, @@global.lock_wait_timeout,"
                                          " @@session.autocommit, @@global.sql_mode, @@session.net_write_timeout");
    // The columns are read by position, in the order of the query: 0 to 3 are session values, 4 is
    // the global lock wait, 5 is autocommit, 6 the global mode and 7 the write timeout.
    const auto& v = r.rows.at(0);
    // The test server's own 5 s stays, being shorter than the program's minute.
    EXPECT_EQ(v[4].toText(), "5");
    EXPECT_EQ(v[0].toText(), "5");
    EXPECT_EQ(v[1].toText(), "5");
    // A lost link's session goes, with its locks, well within the minute (the servers' own 8 hours, 60 s).
    EXPECT_EQ(v[2].toText(), "30");
    EXPECT_EQ(v[7].toText(), "30");
    EXPECT_EQ(v[5].toText(), "1");
    // The session's mode equals the server's right after connecting, so opening a connection by
    // itself doesn't change how statements are judged.
    EXPECT_EQ(v[3].toText(), v[6].toText());
    // One statement that every server kind takes as it is.
    const auto enviados = banco.comandos(dm.Conexao.threadId());
    ASSERT_FALSE(enviados.empty());
    EXPECT_EQ(enviados.front(),
        "SET SESSION autocommit = 1, lock_wait_timeout = CAST(LEAST(@@global.lock_wait_timeout, 60) AS UNSIGNED),"
        " innodb_lock_wait_timeout = CAST(LEAST(@@global.innodb_lock_wait_timeout, 60) AS UNSIGNED),"
        " wait_timeout = CAST(LEAST(@@global.wait_timeout, 30) AS UNSIGNED),"
        " net_write_timeout = CAST(LEAST(@@global.net_write_timeout, 30) AS UNSIGNED)");
    // Exactly one SET for the whole connection: a second one would mean that a limit is sent apart
    // from the others.
    EXPECT_EQ(std::count_if(enviados.begin(), enviados.end(), [](const std::string& c) { return c.rfind("SET ", 0) == 0; }),
        1);
}

TEST_F(Salvaguardas, ARestoreThatPutsBackOnlySomeRowsSaysSo)
{
    // The new counter and the second old row are refused; the first old row goes back.
    banco.exec({ "drop table nlanc", "create table nlanc (nlanc_id bigint not null)", "insert into nlanc values (1), (2)",
        "create trigger recusa before insert on nlanc for each row begin if new.nlanc_id <> 1 then"
        " signal sqlstate '45000' set message_text = 'recusada'; end if; end" });
    const std::string mensagem = executar(OpcaoNlanc::Ajustar);
    // The message must begin with the first cause, the refused counter, and then say how far the
    // restore got. The trigger accepts nothing but 1, so both the new 700 and the old 2 are
    // refused and one row of two returns.
    EXPECT_EQ(mensagem.rfind("recusada\nA tabela nlanc foi restaurada só em parte (1 de 2 linhas voltaram; recusada)", 0), 0U)
        << mensagem;
    EXPECT_NE(mensagem.find("nlanc_id = 1; nlanc_id = 2"), std::string::npos) << mensagem;
    EXPECT_EQ(banco.valor("select group_concat(nlanc_id) from nlanc"), "1");
    // What did not go back is kept for the next start.
    const auto deixados = ArquivosDoDiario(diario);
    // The journal stays because the row 2 now exists nowhere else, and the message has to name its
    // file so that the user can find it.
    ASSERT_EQ(deixados.size(), 1U);
    EXPECT_NE(mensagem.find("Elas estão guardadas em " + deixados[0].string() + " "), std::string::npos) << mensagem;
}

namespace {

// The reading of every entry at the run's start stands for a table's own reading only where it
// matches the entry as the server's comparison would.
struct CasoDeEntrada {
    const char* descricao;
    std::vector<std::string> sequenciador;
    // Whether the table's entry must be read with a statement of its own, instead of being taken
    // from the first reading.
    bool lidaSozinha;
};

// The server's comparison may ignore case and trailing blanks. Capitals alone leave no doubt about
// which entry is meant, but 'clientes ' with a blank and two spellings side by side do. The last
// table is created here without a key, since a key on the name could refuse the second spelling.
const CasoDeEntrada kEntradas[] = {
    { "an entry spelt in capitals is taken from the first reading",
        { kCriaSequenciador, "insert into sequenciador values ('CLIENTES', '1')" }, false },
    { "no entry: nothing more to read", { kCriaSequenciador }, false },
    { "an entry with trailing blanks is read on its own",
        { kCriaSequenciador, "insert into sequenciador values ('clientes ', '1')" }, true },
    { "two entries that a case-blind comparison takes for one are read on their own",
        { "create table sequenciador (nome_arquivo varchar(60), sequencia varchar(30))",
            "insert into sequenciador values ('clientes', '1'), ('Clientes', '2')" },
        true },
};

class EntradaDoInicio : public BancoConectado, public ::testing::WithParamInterface<CasoDeEntrada> {};

} // namespace

TEST_P(EntradaDoInicio, TheCounterIsWrittenAndItsEntryReadAgainOnlyWhereTheMatchIsUncertain)
{
    const CasoDeEntrada& c = GetParam();
    banco.exec(c.sequenciador);
    banco.exec({ kCriaSequenciador64, "create table clientes (clientes_id bigint primary key)",
        "insert into clientes values (4001), (9002)" });
    dm.AbreSequenciador(true);
    RegistroDeTeste registro;
    TAtualizacaoSequenciador atualizacao(dm, 1, registro, diario);
    EXPECT_EQ(MensagemDe([&] { atualizacao.Executar(OpcaoNlanc::NaoAjustar); }), "(nothing raised)");
    const auto todos = banco.comandos(dm.Conexao.threadId());
    // The whole statement is compared, so the "for update" reading made before the write is not
    // taken for this one.
    const bool lida = std::find(todos.begin(), todos.end(),
                          "select sequencia from sequenciador where nome_arquivo = \"clientes\"")
        != todos.end();
    EXPECT_EQ(lida, c.lidaSozinha);
    // Counts the rows that hold the new value rather than all of them: in the table without a key,
    // REPLACE can only add a row, and the two old ones remain beside it.
    EXPECT_EQ(banco.valor("select count(*) from sequenciador where nome_arquivo = 'clientes' and sequencia = '4'"), "1");
}

INSTANTIATE_TEST_SUITE_P(, EntradaDoInicio, ::testing::ValuesIn(kEntradas), PelaDescricao());
