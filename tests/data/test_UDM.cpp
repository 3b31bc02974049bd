/*
 * Checks TDM against a live test server: single values, statements, packets of several statements,
 * listings and the ways it connects. The fixture fills table t through banco and connects dm to
 * the same database; a test then acts through dm and compares its result or error, and where
 * needed looks at the tables through banco or at the server's log of dm's connection. Tests about
 * connecting use a second TDM, local, and leave dm's link alone.
 */
#include "ArquivoIni.h"
#include "Casos.h"
#include "Erros.h"
#include "ServidorDeTeste.h"
#include "Tabelas.h"
#include "UDM.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// dm is declared after banco, so it is destroyed first, while the object that set up its database
// still exists. The parameterized fixtures below inherit this set-up.
class DataModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        banco.conectar(dm);
        banco.exec({
            "create table t (id int primary key, nome varchar(20), v bigint)",
            "insert into t values (1, 'um', null), (2, 'dois', 9000000000)",
        });
    }

    // What the server logged for dm's connection, picked by its thread id, so that banco's own
    // creates and inserts stay out of the list.
    std::vector<std::string> enviados() { return SemControle(banco.comandos(dm.Conexao.threadId())); }

    BancoDeTeste banco;
    TDM dm;
};

struct CasoValor {
    const char* sql;
    Value esperado;
};

// 9000000000 does not fit 32 bits, hence the 64-bit value. The default answers for three different
// things: a null column, no row at all, and max() over no rows, which is one row holding null.
const CasoValor kValores[] = {
    { "select id, nome from t order by id", Value(std::int32_t { 1 }) },
    { "select nome from t where id = 2", Value("dois") },
    { "select v from t where id = 2", Value(std::int64_t { 9000000000 }) },
    { "select v from t where id = 1", Value("padrão") },
    { "select id from t where id = 99", Value("padrão") },
    { "select max(id) from t where id > 99", Value("padrão") },
};

class DataModuleValores : public DataModule, public ::testing::WithParamInterface<CasoValor> {};

struct CasoFilial {
    const char* descricao;
    std::string codigo;
    std::size_t linhas;
    std::int32_t filial;
    std::string nome;
};

// The server compares the text with the integer column: "12x" reads as 12 and "" as 0; nothing
// in the text runs as a statement.
const CasoFilial kCodigos[] = {
    { "a branch's code", "1", 1, 1, "Drogaria São João" },
    { "a code with letters after the number", "12x", 1, 12, "Doze" },
    { "an empty code", "", 1, 0, "Zero" },
    { "an unknown code", "99", 0, 0, "" },
    { "quotes to widen the condition", "1' or '1'='1", 1, 1, "Drogaria São João" },
    { "an or to widen the condition", "1 or 1=1", 1, 1, "Drogaria São João" },
    { "a second statement", "\"; drop table filial; --", 1, 0, "Zero" },
};

class DataModuleFiliais : public DataModule, public ::testing::WithParamInterface<CasoFilial> {};

struct CasoColunas {
    const char* tabela;
    const char* mensagem;
};

// An integer field takes int and smallint but not bigint or unsigned int, whose values could
// exceed it. For nome, 20 characters are fewer than the 35 expected and are refused, while
// char(35) and text pass.
const CasoColunas kColunas[] = {
    { "filial_id bigint, nome varchar(60)",
        "QFilial: Type mismatch for field 'filial_id', expecting: Integer actual: bigint" },
    { "filial_id int unsigned, nome varchar(60)",
        "QFilial: Type mismatch for field 'filial_id', expecting: Integer actual: int unsigned" },
    { "filial_id varchar(5), nome varchar(60)",
        "QFilial: Type mismatch for field 'filial_id', expecting: Integer actual: varchar(5)" },
    { "filial_id int, nome varchar(20)", "QFilial: Size mismatch for field 'nome', expecting: 35 actual: 20" },
    { "filial_id int, nome int", "QFilial: Type mismatch for field 'nome', expecting: String actual: int" },
    { "filial_id int, nome varbinary(60)",
        "QFilial: Type mismatch for field 'nome', expecting: String actual: varbinary(60)" },
    { "filial_id int, nome char(35)", "" },
    { "filial_id smallint, nome text", "" },
};

class DataModuleColunas : public DataModule, public ::testing::WithParamInterface<CasoColunas> {};

} // namespace

TEST_P(DataModuleValores, RetornaValorGivesTheFirstColumnOrTheDefault)
{
    const CasoValor& c = GetParam();
    EXPECT_EQ(dm.RetornaValor(c.sql, Value("padrão"), true), c.esperado) << c.sql;
    EXPECT_FALSE(dm.oQuery.isOpen());
}

// Named by the statement.
INSTANTIATE_TEST_SUITE_P(, DataModuleValores, ::testing::ValuesIn(kValores),
    [](const auto& info) { return NomeDoCaso(info.param.sql); });

TEST_F(DataModule, FailingStatementsRaiseTheServerMessageOrGiveTheNeutralResult)
{
    const std::string semTabela = "Table '" + banco.nome() + ".nada' doesn't exist";

    EXPECT_EQ(MensagemDe([&] { dm.RetornaValor("select * from nada", Value(7), true); }), semTabela);
    // A failure with the flag off gives an empty value and not the default 7: the default stands
    // for a null or missing value, not for an error.
    EXPECT_TRUE(dm.RetornaValor("select * from nada", Value(7), false).isEmpty());
    EXPECT_FALSE(dm.oQuery.isOpen());

    EXPECT_EQ(MensagemDe([&] { dm.ExecutaSQL("delete from nada", true); }), semTabela);
    // -1 tells a failure from a statement that ran and touched no row, which gives 0.
    EXPECT_EQ(dm.ExecutaSQL("delete from nada", false), -1);

    EXPECT_EQ(MensagemDe([&] { dm.AbreConsulta("select * from nada", true, false); }), semTabela);
    EXPECT_EQ(dm.AbreConsulta("select * from nada", false, false), nullptr);
}

// The general error is the server's, number and all, so that callers tell a missing table, a
// refused right or a lost link apart without reading its text.
TEST_F(DataModule, FailingStatementsKeepTheServersErrorNumber)
{
    const std::vector<std::function<void()>> operacoes = {
        [&] { dm.RetornaValor("select * from nada", Value(7), true); },
        [&] { dm.ExecutaSQL("delete from nada", true); },
        [&] { dm.AbreConsulta("select * from nada", true, false); },
    };
    for (const auto& operacao : operacoes) {
        try {
            operacao();
            ADD_FAILURE() << "nothing raised";
        } catch (const ErroDoServidor& e) {
            EXPECT_TRUE(e.TabelaInexistente()) << e.codigo() << " " << e.what();
        }
    }
}

TEST_F(DataModule, ExecutaSQLReturnsRowsAffected)
{
    EXPECT_EQ(dm.ExecutaSQL("update t set v = 1", true), 2);
    // replace deletes the old row 1 and inserts the new one, and the server counts both, hence 2
    // for a single row.
    EXPECT_EQ(dm.ExecutaSQL("replace into t values (1, 'um', 5)", true), 2);
    EXPECT_EQ(dm.ExecutaSQL("delete from t where id = 99", true), 0);
}

// Several statements in one packet: each one's warnings, the first error ends the packet, and the
// session takes one statement a packet again after it, whatever the packet ended with.
TEST_F(DataModule, StatementsSentInOnePacketCountTheirOwnWarnings)
{
    const std::string semTabela = "Table '" + banco.nome() + ".nada' doesn't exist";
    // The second insert repeats id 3; ignore turns the duplicate key error into a warning, so the
    // counts are 0, 1, 0 and the packet goes on.
    EXPECT_EQ(dm.Conexao.executeInOnePacket({ "insert into t values (3, 'tres', 3)",
                  "insert ignore into t values (3, 'de novo', 3)", "insert into t values (4, 'quatro', 4)" }),
        (std::vector<unsigned> { 0, 1, 0 }));
    EXPECT_EQ(MensagemDe([&] {
        dm.Conexao.executeInOnePacket({ "insert into t values (5, 'cinco', 5)", "insert into nada values (1)",
            "insert into t values (6, 'seis', 6)" });
    }),
        semTabela);
    // Row 5 came before the error and stays; row 6 came after it and was never run.
    EXPECT_EQ(banco.valor("select group_concat(id order by id) from t"), "1,2,3,4,5");
    // After a failed packet, two statements joined by a semicolon must again be a syntax error at
    // the second one. The select 7 then shows that no result of the earlier packet is left waiting
    // on the connection.
    const std::string segunda = "select 2";
    EXPECT_NE(MensagemDe([&] { dm.Conexao.query("select 1;" + segunda); }).find("near '" + segunda), std::string::npos);
    EXPECT_EQ(dm.Conexao.query("select 7").rows.at(0).at(0).toText(), "7");
}

TEST_F(DataModule, AbreConsultaHandsOverAnOpenQuery)
{
    auto q = dm.AbreConsulta("show fields from t", true, false);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->isOpen());
    EXPECT_EQ(q->recordCount(), 3U);
    q->first();
    EXPECT_EQ(q->field("FIELD").toText(), "id");
    EXPECT_EQ(q->field("key").toText(), "PRI");
}

// dav has 5 in one table and 7 in the other, so both rows stay; iguais has 3 in both, and the
// union drops the repeat. That leaves four rows, against three when only sequenciador is read.
TEST_F(DataModule, AbreSequenciadorSendsTheListingTextsAndKeepsDifferingDuplicates)
{
    banco.exec(kSequenciadores);
    banco.exec({
        "insert into sequenciador values ('clientes', '10'), ('dav', '5'), ('iguais', '3')",
        "insert into sequenciador64 values ('dav', '7'), ('iguais', '3')",
    });
    dm.AbreSequenciador(true);
    std::vector<std::string> linhas;
    for (dm.QSeq.first(); !dm.QSeq.eof(); dm.QSeq.next())
        linhas.push_back(dm.QSeq.field("nome_arquivo").toText() + "=" + dm.QSeq.field("sequencia").toText());
    // The statement orders by nome_arquivo alone, so the two dav rows may come in either order;
    // sorting the texts settles it.
    std::sort(linhas.begin(), linhas.end());
    EXPECT_EQ(linhas, (std::vector<std::string> { "clientes=10", "dav=5", "dav=7", "iguais=3" }));

    const std::string com64 = " select s.nome_arquivo, s.sequencia from sequenciador64 as s  union  select "
                              "s.nome_arquivo, s.sequencia from sequenciador as s  order by nome_arquivo";
    EXPECT_EQ(dm.QSeq.sql(), com64);

    dm.AbreSequenciador(false);
    EXPECT_EQ(dm.QSeq.recordCount(), 3U);
    const std::string sem64 = " select nome_arquivo, sequencia from sequenciador  order by nome_arquivo ";
    EXPECT_EQ(dm.QSeq.sql(), sem64);

    // The server's log drops the blanks around a statement.
    EXPECT_EQ(enviados(), (std::vector<std::string> { com64.substr(1), sem64.substr(1, sem64.size() - 2) }));
}

TEST_F(DataModule, AbreSequenciadorWithoutSequenciador64RaisesAndLeavesQSeqClosed)
{
    banco.exec({ kCriaSequenciador });
    EXPECT_EQ(MensagemDe([&] { dm.AbreSequenciador(true); }),
        "Table '" + banco.nome() + ".sequenciador64' doesn't exist");
    EXPECT_FALSE(dm.QSeq.isOpen());
    EXPECT_EQ(dm.QSeq.recordCount(), 0U);
}

TEST_P(DataModuleFiliais, QFilialBindsTheBranchCode)
{
    const CasoFilial& c = GetParam();
    banco.exec({ kCriaFilial, "insert into filial values (0, 'Zero'), (1, 'Drogaria São João'), (12, 'Doze')" });
    dm.AbreFilial(c.codigo);
    EXPECT_EQ(dm.QFilial.recordCount(), c.linhas) << c.codigo;
    // For 99 no row comes back and the fields read 0 and empty. Branch 0 also reads 0, so only the
    // record count and the name tell the two apart.
    EXPECT_EQ(dm.QFilialfilial_id.AsInteger(), c.filial) << c.codigo;
    EXPECT_EQ(dm.QFilialnome.AsString(), c.nome) << c.codigo;
    EXPECT_EQ(banco.valor("select count(*) from filial"), "3");

    const auto comandos = enviados();
    ASSERT_FALSE(comandos.empty());
    // The placeholder is still in the logged text: the code travels as a bound value and is not
    // joined to the statement. The line breaks are part of the text compared.
    EXPECT_EQ(comandos.front(), "select filial_id,\r\nnome \r\nfrom filial\r\nwhere filial_id = ?");
}

INSTANTIATE_TEST_SUITE_P(, DataModuleFiliais, ::testing::ValuesIn(kCodigos), PelaDescricao());

TEST_P(DataModuleColunas, QFilialRefusesColumnsOfAnotherType)
{
    const CasoColunas& c = GetParam();
    // Only filial_id gets a value, and nome stays null: the refusal comes from the column's
    // declared type and size, not from the data.
    banco.exec({ std::string("create table filial (") + c.tabela + ")", "insert into filial (filial_id) values (1)" });
    if (*c.mensagem == '\0') {
        dm.AbreFilial("1");
        EXPECT_EQ(dm.QFilialfilial_id.AsInteger(), 1) << c.tabela;
    } else {
        EXPECT_EQ(MensagemDe([&] { dm.AbreFilial("1"); }), c.mensagem);
        EXPECT_FALSE(dm.QFilial.isOpen());
    }
}

// Named by the columns.
INSTANTIATE_TEST_SUITE_P(, DataModuleColunas, ::testing::ValuesIn(kColunas),
    [](const auto& info) { return NomeDoCaso(info.param.tabela); });

TEST_F(DataModule, ConnectsOverTcpWithUtf8mb4AndNeverReconnectsByItself)
{
    const ConnectionSettings s = banco.settings();
    TDM local;
    // Given localhost, the MySQL client libraries would by themselves use a Unix socket; the host
    // column below must show a port, which only a TCP connection has.
    local.Conectar("localhost", s.database, s.user, s.password, s.port);
    const std::string host
        = local.RetornaValor("select host from information_schema.processlist where id = connection_id()", Value(), true)
              .toText();
    EXPECT_EQ(host.rfind("localhost:", 0) == 0 || host.rfind("127.0.0.1:", 0) == 0 || host.rfind("::1:", 0) == 0, true)
        << host;
    EXPECT_NE(host.find(':'), std::string::npos) << "a socket connection shows no port: " << host;
    EXPECT_EQ(local.RetornaValor("select @@character_set_client", Value(), true).toText(), "utf8mb4");
    EXPECT_EQ(local.RetornaValor("select nome from t where id = 1", Value(), true).toText(), "um");

    // Ends local's session from outside. The first query finds the link lost, and the second must
    // fail as well: had the first one reconnected behind the scenes, the second would work.
    // Reconectar then brings the connection back.
    banco.exec({ "KILL " + std::to_string(local.Conexao.threadId()) });
    EXPECT_NE(MensagemDe([&] { local.RetornaValor("select 1", Value(), true); }), "(nothing raised)");
    EXPECT_FALSE(local.ConexaoAtiva());
    EXPECT_NE(MensagemDe([&] { local.RetornaValor("select 1", Value(), true); }), "(nothing raised)");

    local.Reconectar();
    EXPECT_TRUE(local.ConexaoAtiva());
    // MySQL types the literal as a BIGINT, MariaDB as an INT.
    EXPECT_EQ(local.RetornaValor("select 1", Value(), true).toInt64(), 1);
}

TEST_F(DataModule, LerIniEConectarUnscramblesThePassword)
{
    const ConnectionSettings s = banco.settings();
    DiretorioTemporario dir;
    // The file holds the password scrambled. Were it read back wrongly, the login would be refused
    // and LerIniEConectar would raise before the query.
    const auto ini = dir.escrever("sistema_vora.ini", ArquivoIni(s, s.password, ""));
    TDM local;
    local.LerIniEConectar(ini, "ip", s.port);
    EXPECT_EQ(local.RetornaValor("select database()", Value(), true).toText(), s.database);
}

TEST_F(DataModule, WithoutASettingsFileTheDefaultsAreTried)
{
    // The directory is left empty, so the path names no file. The port is still passed in, which
    // leads the default login to the test server.
    DiretorioTemporario dir;
    TDM local;
    // The test server refuses root without a password, which shows the defaults were used.
    const std::string mensagem = MensagemDe([&] { local.LerIniEConectar(dir.caminho() / "sistema_vora.ini", "ip", banco.settings().port); });
    EXPECT_NE(mensagem.find("'root'@"), std::string::npos) << mensagem;
    EXPECT_NE(mensagem.find("using password: NO"), std::string::npos) << mensagem;
}

TEST_F(DataModule, ASessionInAnsiQuotesModeIsNamedInTheError)
{
    // In this mode double quotes enclose identifiers, so like "t" is a syntax error. The message
    // must start with the server's own text and also name the mode.
    dm.ExecutaSQL("set session sql_mode = 'ANSI_QUOTES'", true);
    const std::string mensagem = MensagemDe([&] { dm.RetornaValor("show tables like \"t\"", Value(""), true); });
    EXPECT_EQ(mensagem.rfind("You have an error in your SQL syntax", 0), 0U) << mensagem;
    EXPECT_NE(mensagem.find("ANSI_QUOTES"), std::string::npos) << mensagem;

    dm.ExecutaSQL("set session sql_mode = ''", true);
    EXPECT_EQ(MensagemDe([&] { dm.RetornaValor("select nada from t", Value(""), true); }),
        banco.erroDe("select nada from t"));
}

TEST_F(DataModule, AccentedPasswordsReachAccountsMadeFromEitherKindOfClient)
{
    const ConnectionSettings s = banco.settings();
    // The two accented letters are E7 E3 in Windows-1252 but C3 A7 C3 A3 in UTF-8, and a login is
    // checked on bytes, so one ini password has to open two differently made accounts. The quotes,
    // semicolon and blank try the file's reading as well.
    const std::string senhaAnsi = "a\xE7\xE3o; 'x\" y"; // "ação; 'x\" y" in Windows-1252
    const std::string usuarioAnsi = "qv_ansi_" + banco.nome().substr(banco.nome().size() - 6);
    const std::string usuarioUtf8 = "qv_utf8_" + banco.nome().substr(banco.nome().size() - 6);
    // The order matters: set names tells the server how to read the bytes of the create user that
    // follows. The doubled '' is one quote inside an SQL string.
    banco.exec({
        "set names latin1",
        "create user '" + usuarioAnsi + "'@'%' identified by 'a\xE7\xE3o; ''x\" y'",
        "set names utf8mb4",
        "create user '" + usuarioUtf8 + "'@'%' identified by '" + std::string("a\xC3\xA7\xC3\xA3o; ''x\" y") + "'",
        "grant select on " + banco.nome() + ".* to '" + usuarioAnsi + "'@'%', '" + usuarioUtf8 + "'@'%'",
    });
    for (const auto& usuario : { usuarioAnsi, usuarioUtf8 }) {
        DiretorioTemporario dir;
        // The store's files are Windows-1252 text, scrambled from the Windows-1252 password.
        const auto ini = dir.escrever("sistema_vora.ini",
            ArquivoIni({ s.host, s.database, usuario, s.password, s.port }, senhaAnsi, "") + "; coment\xE1rio\r\n");
        TDM local;
        local.LerIniEConectar(ini, "ip", s.port);
        EXPECT_EQ(local.RetornaValor("select current_user()", Value(), true).toText(), usuario + "@%");
    }
    // Accounts belong to the server and not to a database, so these two have to be dropped by
    // name.
    banco.exec({ "drop user '" + usuarioAnsi + "'@'%'", "drop user '" + usuarioUtf8 + "'@'%'" });
}
