// Store set-ups that the original tool ran on: on each, a run gives the rows that the original's
// own statements give on the same server, in a twin database set up the same way.
#include "Casos.h"
#include "Conteudo.h"
#include "Fixture.h"
#include "ServidorPrivado.h"
#include "Tabelas.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The rows are chosen so that a wrong filter shows. Of the clientes ids only those ending in 001
// count, so 9001 gives 9 and the larger 12002 is passed over. For branch 1 the highest numlanc is
// 700; the 900 belongs to branch 2. A run with NLanc therefore moves clientes from 1 to 9 and
// nlanc from 555 to 700, and leaves caixa at 118.
const std::vector<std::string> kLoja = {
    kCriaSequenciador,
    kCriaSequenciador64,
    "insert into sequenciador values ('clientes', '1'), ('caixa', '118')",
    "create table clientes (clientes_id bigint primary key)",
    "insert into clientes values (4001), (9001), (12002)",
    kCriaNlanc,
    "insert into nlanc values (555)",
    kCriaMovment,
    "insert into movment values (700, 1), (650, 1), (900, 2)",
};

// One variation on kLoja. The schema changes go to both databases and the opening statement to
// both sessions, so the run and the original's statements meet the same conditions.
struct CasoDeLoja {
    const char* descricao;
    // After kLoja, on the database.
    std::vector<std::string> esquema;
    // The first statement of each session, as such a server starts its sessions.
    std::string inicioDaSessao;
    // An account with only the rights the original needed, instead of every right.
    bool soOsDireitosDoOriginal;
};

// A REPLACE that names only its own columns leaves obs without a value: strict mode refuses that,
// an empty sql_mode stores an empty string. MyISAM has no transactions, so nothing written there
// can be rolled back.
const CasoDeLoja kLojas[] = {
    { "an account with the original's rights only, without LOCK TABLES", {}, "", true },
    { "an extra NOT NULL column without a default on a non-strict server",
        { "alter table sequenciador add obs varchar(20) not null", "alter table nlanc add obs varchar(20) not null" },
        "set session sql_mode = ''", false },
    { "MyISAM sequencer tables and nlanc",
        { "alter table sequenciador engine=MyISAM", "alter table sequenciador64 engine=MyISAM",
            "alter table nlanc engine=MyISAM" },
        "", false },
    { "MySQL's default sql_mode",
        {},
        "set session sql_mode = 'ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,"
        "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'",
        false },
};

// The original's statements for kLoja's tables, with NLanc; the 78 other catalogue names only
// add "show tables like" statements that find nothing.
void ComoOOriginal(Connection& c)
{
    // MAX over no matching rows still returns one row, holding NULL, so both an empty result and a
    // NULL become "0".
    const auto primeiro = [](const ResultRows& r) {
        return r.rows.empty() || r.rows[0][0].isNull() ? std::string("0") : r.rows[0][0].toText();
    };
    const std::string M = primeiro(c.query("select max(numlanc) from movment where filial_id = (1)"));
    // Emptied first so that the REPLACE leaves a single row; with 555 still there, 700 could be
    // added beside it.
    c.execute("truncate table nlanc");
    c.execute("replace into nlanc(nlanc_id) values(" + M + ")");
    c.query("show tables like \"clientes\"");
    c.query("show fields from clientes");
    c.query("show fields from clientes");
    // Cuts the last three digits off the highest id ending in 001: 9001 has four digits, 4 - 3 =
    // 1, so "9" is kept; 12001 would give "12".
    const std::string V = primeiro(c.query(
        "select SUBSTRING(max(clientes_id), 1, LENGTH(max(clientes_id))-3) \r\nfrom clientes\r\nwhere clientes_id like \"%001\""));
    c.execute("replace into sequenciador(nome_arquivo,sequencia) values(\"clientes\",\"" + V + "\")");
}

class InstalacaoDaLoja : public ::testing::TestWithParam<CasoDeLoja> {
protected:
    // The account is created once, before the loop, because accounts belong to the server and not
    // to a database; the loop then grants it rights on each of the two.
    void SetUp() override
    {
        const CasoDeLoja& c = GetParam();
        if (c.soOsDireitosDoOriginal)
            banco.exec({ "create user '" + usuario + "'@'%' identified by '" + senha + "'" });
        for (BancoDeTeste* b : { &banco, &gemeo }) {
            b->exec(kLoja);
            b->exec(c.esquema);
            if (c.soOsDireitosDoOriginal) {
                // DROP is on the list because TRUNCATE needs it. LOCK TABLES is left out, so a run
                // that insisted on that lock would fail in this case.
                b->exec({ "grant select, insert, update, delete, create, drop on " + b->nome() + ".* to '" + usuario
                    + "'@'%'" });
            }
        }
    }

    // Dropping a database does not remove an account, so it is dropped here; "if exists" covers
    // the cases that never created one.
    void TearDown() override { banco.exec({ "drop user if exists '" + usuario + "'@'%'" }); }

    ConnectionSettings acesso(BancoDeTeste& b) const
    {
        ConnectionSettings s = b.settings();
        if (GetParam().soOsDireitosDoOriginal) {
            s.user = usuario;
            s.password = senha;
        }
        return s;
    }

    // The sql_mode set here lasts only for the session, so this has to run on each new connection
    // before any statement whose result depends on it.
    void iniciarSessao(Connection& c) const
    {
        if (!GetParam().inicioDaSessao.empty())
            c.execute(GetParam().inicioDaSessao);
    }

    // Each value ends in "|" and each row in a line break, so two results compare as one string,
    // in the order the query gives.
    static std::string linhas(BancoDeTeste& b, const std::string& sql)
    {
        std::string texto;
        for (const auto& linha : LinhasComoTexto(b.query(sql), "|"))
            texto += linha + "|\n";
        return texto;
    }

    BancoDeTeste banco;
    BancoDeTeste gemeo;
    // Built from banco's name, so banco must stay declared above it. At most 24 + 2 = 26
    // characters, which fits MySQL's limit of 32 for a user name.
    const std::string usuario = banco.nome().substr(0, 24) + "_o";
    const std::string senha = "Direitos do original 1";
};

} // namespace

TEST_P(InstalacaoDaLoja, ARunWithNlancGivesTheRowsTheOriginalsStatementsGive)
{
    {
        Connection original;
        original.open(acesso(gemeo));
        iniciarSessao(original);
        ComoOOriginal(original);
    }

    TDM dm;
    const ConnectionSettings s = acesso(banco);
    dm.Conectar(s.host, s.database, s.user, s.password, s.port);
    // Sent after connecting and before the sequencer is opened, so that the run's own statements
    // already work under the case's sql_mode.
    iniciarSessao(dm.Conexao);
    dm.AbreSequenciador(true);
    DiretorioTemporario pasta;
    RegistroDeTeste registro;
    TAtualizacaoSequenciador atualizacao(dm, 1, registro, TDiarioNlanc({ pasta.caminho() }));
    EXPECT_EQ(MensagemDe([&] { atualizacao.Executar(OpcaoNlanc::Ajustar); }), "(nothing raised)");

    const std::string sequenciador = "select nome_arquivo, sequencia from sequenciador order by nome_arquivo";
    EXPECT_EQ(linhas(banco, sequenciador), linhas(gemeo, sequenciador));
    EXPECT_EQ(linhas(banco, "select * from nlanc"), linhas(gemeo, "select * from nlanc"));
    // The comparison with the twin would also pass if both sides were wrong in the same way, so
    // the expected values are checked outright as well.
    EXPECT_EQ(linhas(banco, sequenciador), "caixa|118|\nclientes|9|\n");
    EXPECT_EQ(banco.valor("select nlanc_id from nlanc"), "700");
}

INSTANTIATE_TEST_SUITE_P(, InstalacaoDaLoja, ::testing::ValuesIn(kLojas), PelaDescricao());

// A server whose sessions start with autocommit off would keep the lock of each locking read
// until the session commits, through the scan that follows it, with a till waiting on it. The
// till's own session here asks for autocommit, as the retail system's client does, and gives
// up after a second.
TEST(SessoesSemAutocommit, NoLockingReadOfARunOutlivesItsStatementAndTheRunsWritesAreKept)
{
    // The one-second lock wait makes a lock that is still held show up quickly as an error in the
    // till's write.
    ServidorPrivado servidor(std::vector<std::string> { "--autocommit=0", "--innodb-lock-wait-timeout=1" });
    BancoDeTeste banco(servidor.settings());
    banco.exec(kLoja);
    TDM dm;
    banco.conectar(dm);
    Connection caixa;
    caixa.open(banco.settings());
    caixa.execute("set session autocommit = 1");

    struct Passo {
        const char* leituraDaAtualizacao;
        const char* escritaDoCaixa;
    };
    // Each pair reads rows with a shared lock on the run's connection, then changes the same rows
    // from the till's. If the lock outlived the read, the till's update would wait a second and
    // raise a timeout. The updates move clientes to 2 and nlanc to 556, which the run below
    // replaces.
    for (const Passo& p : {
             Passo { "select nome_arquivo, sequencia from sequenciador lock in share mode",
                 "update sequenciador set sequencia = sequencia + 1 where nome_arquivo = 'clientes'" },
             Passo { "select * from nlanc lock in share mode", "update nlanc set nlanc_id = nlanc_id + 1" },
         }) {
        SCOPED_TRACE(p.leituraDaAtualizacao);
        dm.Conexao.query(p.leituraDaAtualizacao);
        EXPECT_EQ(MensagemDe([&] { caixa.execute(p.escritaDoCaixa); }), "(nothing raised)");
    }

    dm.AbreSequenciador(true);
    DiretorioTemporario pasta;
    RegistroDeTeste registro;
    TAtualizacaoSequenciador atualizacao(dm, 1, registro, TDiarioNlanc({ pasta.caminho() }));
    EXPECT_EQ(MensagemDe([&] { atualizacao.Executar(OpcaoNlanc::Ajustar); }), "(nothing raised)");
    // Closing a session rolls back whatever it has not committed, so finding 9 and 700 afterwards
    // from another connection proves that the run's writes were committed.
    dm.Conexao.close();
    EXPECT_EQ(banco.valor("select sequencia from sequenciador where nome_arquivo = 'clientes'"), "9");
    EXPECT_EQ(banco.valor("select nlanc_id from nlanc"), "700");
}

TEST(BancoLatin1, AnAccentedBranchNameReadsAsWrittenAndTheRunWritesItsCounters)
{
    BancoDeTeste banco;
    // A database's character set applies only to tables created later, so this must come before
    // the base tables.
    banco.exec({ "alter database " + banco.nome() + " character set latin1 collate latin1_swedish_ci" });
    banco.exec(kTabelasBase);
    banco.exec({ "create table clientes (clientes_id bigint primary key)", "insert into clientes values (4001), (9001)" });
    // Without this check the test could pass on a table in another character set and prove nothing
    // about latin1.
    ASSERT_EQ(banco.valor("select charset(nome) from filial limit 1"), "latin1");
    TDM dm;
    banco.conectar(dm);
    dm.AbreFilial("1");
    EXPECT_EQ(dm.QFilialnome.AsString(), "Drogaria São João");

    dm.AbreSequenciador(true);
    DiretorioTemporario pasta;
    RegistroDeTeste registro;
    TAtualizacaoSequenciador atualizacao(dm, 1, registro, TDiarioNlanc({ pasta.caminho() }));
    EXPECT_EQ(MensagemDe([&] { atualizacao.Executar(OpcaoNlanc::NaoAjustar); }), "(nothing raised)");
    EXPECT_EQ(banco.valor("select sequencia from sequenciador where nome_arquivo = 'clientes'"), "9");
}

// A store's table created in capitals: the server's lower_case_table_names decides whether the
// catalogue's lower-case name finds it, as it decided for the original.
struct CasoDeCaixa {
    const char* descricao;
    const char* opcao;
    bool encontrada;
};

const CasoDeCaixa kNomesEmMaiusculas[] = {
    { "lower_case_table_names 0: CLIENTES is not clientes", "--lower-case-table-names=0", false },
    { "lower_case_table_names 1: CLIENTES is stored as clientes", "--lower-case-table-names=1", true },
};

class NomesDeTabela : public ::testing::TestWithParam<CasoDeCaixa> {};

TEST_P(NomesDeTabela, ACapitalisedTableIsFoundOnlyWhereTheServerFoldsNames)
{
    const CasoDeCaixa& c = GetParam();
    // The variable may be unset, and getenv then returns null; the test below for null must come
    // before the string is built from it.
    const char* tipo = std::getenv("QUORVEL_SERVER_KIND");
    // MySQL takes this setting only when its data directory is made.
    if (c.encontrada && tipo != nullptr && std::string(tipo) == "mysql")
        GTEST_SKIP() << "MySQL's lower_case_table_names is fixed when its data directory is initialised";
    ServidorPrivado servidor(std::vector<std::string> { c.opcao });
    BancoDeTeste banco(servidor.settings());
    banco.exec(kSequenciadores);
    banco.exec({ "create table CLIENTES (clientes_id bigint primary key)", "insert into CLIENTES values (4001), (9001)" });
    TDM dm;
    banco.conectar(dm);
    dm.AbreSequenciador(true);
    DiretorioTemporario pasta;
    RegistroDeTeste registro;
    TAtualizacaoSequenciador atualizacao(dm, 1, registro, TDiarioNlanc({ pasta.caminho() }));
    // Declared outside the lambda because MensagemDe hands back only the message, and the list of
    // tables not found is needed afterwards.
    ResultadoDaAtualizacao resultado;
    EXPECT_EQ(MensagemDe([&] { resultado = atualizacao.Executar(OpcaoNlanc::NaoAjustar); }), "(nothing raised)");
    const bool naoEncontrada = std::find(resultado.NaoEncontradas.begin(), resultado.NaoEncontradas.end(), "clientes")
        != resultado.NaoEncontradas.end();
    EXPECT_EQ(naoEncontrada, !c.encontrada);
    // The second sign of the same fact: a table that was found leaves one clientes row with 9,
    // from id 9001, and one that was not found leaves no such row.
    EXPECT_EQ(banco.valor("select count(*) from sequenciador where nome_arquivo = 'clientes' and sequencia = '9'"),
        c.encontrada ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(, NomesDeTabela, ::testing::ValuesIn(kNomesEmMaiusculas), PelaDescricao());
