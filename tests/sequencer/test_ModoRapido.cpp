/*
 * Checks that the fast mode finds the same last keys as the max() mode, and by the statements
 * meant for it. Hand-made rows in kChaves go first through ler(), which asks one table in one
 * mode, and then through a whole run in both modes by modos.AtualizarNosDois(). Databases made by
 * the generator script repeat the comparison over the whole catalogue, with formas() sorting the
 * logged statements by the way they reach the key. The last tests cover the ini entry that turns
 * the mode on. In the database tests the tables must be in place before a last key is asked for.
 */
#include "Casos.h"
#include "Catalogo.h"
#include "Configuracao.h"
#include "DoisModos.h"
#include "Fixture.h"
#include "Tabelas.h"
#include "UltimaChave.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace {

// Base of the two database suites below: the connected database comes from BancoConectado, and the
// helpers here put one question in either mode, build a generated database or sort a statement
// log.
class ModoRapido : public BancoConectado {
protected:
    DoisModos modos { banco, dm, diario };

    // The value, or the message raised, and the statement that asked for it (when asked: the
    // general log is read whole).
    struct Leitura {
        std::string valor;
        // Stays empty when the statement was not asked for, so it means something only for the
        // first branch of a row that gives an expected statement.
        std::string statement;
    };

    // A failure is a result like any other here: the message takes the place of the number, so a
    // row can expect "'1234.' is not a valid integer value" just as it expects "7", in both modes.
    Leitura ler(const std::string& tabela, std::int32_t filial, bool rapido, bool comStatement)
    {
        // A new object for each question, so nothing it may have learnt about the table in one
        // mode can serve the other.
        TUltimaChave chave(dm, filial);
        chave.UsarModoRapido(rapido);
        std::string valor;
        try {
            valor = std::to_string(chave.UltimoCodigo(tabela));
        } catch (const std::exception& e) {
            valor = e.what();
        }
        if (!comStatement)
            return { valor, {} };
        // UltimoCodigo is the last thing done before the log is read, so the last statement in it
        // is the one that read the key. A statement sent in between would be taken for it.
        const auto todos = enviados();
        return { valor, todos.empty() ? std::string() : todos.back() };
    }

    // scripts/gen-database.sh into this test's database, found beside this file in the sources.
    void gerar(const std::string& opcoes)
    {
        // Three parents up from tests/sequencer/test_ModoRapido.cpp: sequencer, tests, then the
        // root that holds scripts. Moving this source to another depth breaks the path.
        const auto script = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "scripts"
            / "gen-database.sh";
        // The options go in without quotes so that the shell splits "--filiais 5 --loja" into
        // three arguments, and an empty string adds none. Standard output alone is dropped, so the
        // script's complaints on standard error still reach the test's output.
        const std::string comando
            = "bash '" + script.string() + "' --replace " + opcoes + " " + banco.nome() + " 0.01 >/dev/null";
        ASSERT_EQ(std::system(comando.c_str()), 0) << comando;
        // The connection is opened after the script has finished, so dm starts on the tables that
        // the script has made.
        banco.conectar(dm);
        dm.AbreSequenciador(true);
    }

    // The tables that the last-key statements among the given ones read, by the statement's form;
    // the fast run's statement of every table at once holds each table's as a subquery.
    static std::map<std::string, std::set<std::string>> formas(const std::vector<std::string>& statements)
    {
        std::map<std::string, std::set<std::string>> saida;
        // Files one last-key statement under its form. The caller must pass a text with a from
        // clause on a line of its own, as the name is cut out by position.
        const auto ler = [&](const std::string& s) {
            // The 7 steps over the carriage return, the line feed and "from ", so in "\r\nfrom
            // grupo\r\nwhere" the position lands on the g and the next line break ends the name at
            // "grupo".
            const auto de = s.find("\r\nfrom ") + 7;
            const std::string tabela = s.substr(de, s.find("\r\n", de) - de);
            // The first two forms are known by their own text and "indice" is whatever remains, so
            // a new form of statement would be counted as an index reading until it gets a test of
            // its own here.
            const std::string forma = s.find("SUBSTRING(max(") != std::string::npos ? "max"
                : s.find(" as decimal(65)) desc limit 1") != std::string::npos    ? "texto"
                                                                                    : "indice";
            saida[forma].insert(tabela);
        };
        for (const std::string& s : statements) {
            // Matching at position 0 keeps to statements that are themselves a table's last-key
            // reading; one that merely holds such a reading inside is handled below.
            if (s.rfind("select SUBSTRING(", 0) == 0)
                ler(s);
            // Anything else in the log, such as counter readings or the release of the lock, is
            // passed over.
            if (s.rfind("select (select SUBSTRING(", 0) != 0)
                continue;
            // Cuts the batched statement into its subqueries. For "select (select SUBSTRING(A,
            // (select SUBSTRING(B" the first piece runs from A's parenthesis to the comma;
            // stepping 2 past the comma and the space lands on B's parenthesis, and with no
            // further separator B's piece runs to the end. The step depends on the separator being
            // exactly a comma and one space.
            for (auto de = s.find("(select SUBSTRING("); de != std::string::npos;) {
                const auto ate = s.find(", (select SUBSTRING(", de + 1);
                ler(s.substr(de, ate == std::string::npos ? std::string::npos : ate - de));
                de = ate == std::string::npos ? ate : ate + 2;
            }
        }
        return saida;
    }
};

// One hand-made table, or a pair of them, with the last code expected for one or more branches.
// The first branch in valores has a further part: its statements are compared, and the whole run
// is made for it.
struct Caso {
    const char* descricao;
    // Statements run in this order, so a table is created before its rows go in.
    std::vector<std::string> tabelas;
    // The name asked for, which need not be the table read: paf_req25_r06 is answered from
    // paf_req25_r06ex.
    std::string tabela;
    // Branch and value; the statements are those of the first branch.
    std::vector<std::pair<std::int32_t, std::string>> valores;
    // When empty, neither mode's statement is compared and the row checks values alone.
    std::string peloMaximo;
    // Empty: the fast mode sends the max() statement.
    std::string rapida;
};

// A key is a code followed by three digits of branch. In the first row branch 1 matches 51001,
// 7001, 9001, 10001 and 2001001; the greatest number gives 2001, where text order would pick 9001
// and give 9. Among negatives -3001 beats -5001 and gives -3. Branch 1000 matches all of 51000,
// 61000 and 71000, filial_id leaves out 61000, and 71000 less three digits is 71. With zerofill
// 00000001 matches %001, but max() returns 1, whose length less 3 is -2, so the text is empty and
// the conversion fails.
const Caso kChaves[] = {
    { "other branches' keys end in the same digits, text order is not number order",
        { "create table grupo (grupo_id bigint primary key)",
            "insert into grupo values (51001), (7001), (9001), (10001), (99002), (2001001)" },
        "grupo", { { 1, "2001" }, { 1001, "2001" }, { 2, "99" }, { 7, "0" } },
        "select SUBSTRING(max(grupo_id), 1, LENGTH(max(grupo_id))-3) \r\nfrom grupo\r\nwhere grupo_id like \"%001\"",
        "select SUBSTRING(grupo_id, 1, LENGTH(grupo_id)-3) \r\nfrom grupo\r\nwhere grupo_id like \"%001\"\r\n"
        "order by grupo_id desc limit 1" },
    { "the filial_id filter leaves out the greatest keys of the suffix",
        { "create table clientes (clientes_id bigint primary key, filial_id int, key (filial_id))",
            "insert into clientes values (51001, 1001), (7001, 1), (2001001, 1001), (9001, 2), (3001, 1)" },
        "clientes", { { 1, "7" }, { 1001, "2001" }, { 2, "0" } },
        "select SUBSTRING(max(clientes_id), 1, LENGTH(max(clientes_id))-3) \r\nfrom clientes\r\n"
        "where clientes_id like \"%001\"\r\nand filial_id = 1",
        "select SUBSTRING(clientes_id, 1, LENGTH(clientes_id)-3) \r\nfrom clientes\r\n"
        "where clientes_id like \"%001\"\r\nand filial_id = 1\r\norder by clientes_id desc limit 1" },
    { "negative keys: the greatest number, not the longest text",
        { "create table usuario (codigo int primary key, filial_id int)",
            "insert into usuario values (-5001, 1), (-3001, 1), (-12002, 2), (4002, 2)" },
        "usuario", { { 1, "-3" }, { 2, "4" }, { 3, "0" } },
        "select SUBSTRING(max(codigo), 1, LENGTH(max(codigo))-3) \r\nfrom usuario\r\nwhere codigo like \"%001\"\r\n"
        "and filial_id = 1",
        "select SUBSTRING(codigo, 1, LENGTH(codigo)-3) \r\nfrom usuario\r\nwhere codigo like \"%001\"\r\n"
        "and filial_id = 1\r\norder by codigo desc limit 1" },
    { "unsigned 64-bit keys above the signed range",
        { "create table dav (dav_id bigint unsigned primary key)",
            "insert into dav values (18446744073709551001), (9223372036854775001), (5001), (18446744073709550002)" },
        "dav", { { 1, "18446744073709551" }, { 2, "18446744073709550" } },
        "select SUBSTRING(max(dav_id), 1, LENGTH(max(dav_id))-3) \r\nfrom dav\r\nwhere dav_id like \"%001\"",
        "select SUBSTRING(dav_id, 1, LENGTH(dav_id)-3) \r\nfrom dav\r\nwhere dav_id like \"%001\"\r\n"
        "order by dav_id desc limit 1" },
    { "signed 64-bit keys at both ends",
        { "create table orcament (orcament_id bigint primary key)",
            "insert into orcament values (9223372036854775001), (-9223372036854775001), (-9223372036854775002)" },
        "orcament", { { 1, "9223372036854775" }, { 2, "-9223372036854775" } }, {}, "" },
    { "unsigned 32-bit and 24-bit keys",
        { "create table impressoras (impressoras_id int unsigned primary key, filial_id int)",
            "insert into impressoras values (4294967001, 1), (2147483001, 1), (16777002, 2)" },
        "impressoras", { { 1, "4294967" }, { 2, "16777" } }, {}, "" },
    { "paf_req25_r06 reads paf_req25_r06ex",
        { "create table paf_req25_r06 (id bigint primary key)", "insert into paf_req25_r06 values (99001)",
            "create table paf_req25_r06ex (id bigint primary key, filial_id int)",
            "insert into paf_req25_r06ex values (4001, 1), (8001, 2)" },
        "paf_req25_r06", { { 1, "4" } },
        "select SUBSTRING(max(id), 1, LENGTH(max(id))-3) \r\nfrom paf_req25_r06ex\r\nwhere id like \"%001\"\r\n"
        "and filial_id = 1",
        "select SUBSTRING(id, 1, LENGTH(id)-3) \r\nfrom paf_req25_r06ex\r\nwhere id like \"%001\"\r\nand filial_id = 1\r\n"
        "order by id desc limit 1" },
    { "paf_req25_r07 is never filtered by filial_id",
        { "create table paf_req25_r07 (id bigint primary key, filial_id int)",
            "insert into paf_req25_r07 values (11007, 3), (2007, 7)" },
        "paf_req25_r07", { { 7, "11" } },
        "select SUBSTRING(max(id), 1, LENGTH(max(id))-3) \r\nfrom paf_req25_r07\r\nwhere id like \"%007\"",
        "select SUBSTRING(id, 1, LENGTH(id)-3) \r\nfrom paf_req25_r07\r\nwhere id like \"%007\"\r\norder by id desc limit 1" },
    { "a unique key without a primary key is shown as the primary key",
        { "create table espec (nome varchar(10), espec_id int not null unique)",
            "insert into espec values ('a', 12001), ('b', 9001)" },
        "espec", { { 1, "12" } }, {},
        "select SUBSTRING(espec_id, 1, LENGTH(espec_id)-3) \r\nfrom espec\r\nwhere espec_id like \"%001\"\r\n"
        "order by espec_id desc limit 1" },
    { "no primary key: the max() statement",
        { "create table redf (redf_id bigint, filial_id int)", "insert into redf values (6005, 5), (8005, 5), (9005, 6)" },
        "redf", { { 5, "8" } },
        "select SUBSTRING(max(redf_id), 1, LENGTH(max(redf_id))-3) \r\nfrom redf\r\nwhere redf_id like \"%005\"\r\n"
        "and filial_id = 5",
        "" },
    { "no primary key, a plain index on the key with NULLs and ties: read through the index",
        { "create table log_controlados (log_controlados_id bigint, key (log_controlados_id))",
            "insert into log_controlados values (6005), (18005), (18005), (NULL), (-7005), (99006)" },
        "log_controlados", { { 5, "18" }, { 6, "99" }, { 8, "0" } },
        "select SUBSTRING(max(log_controlados_id), 1, LENGTH(max(log_controlados_id))-3) \r\nfrom log_controlados\r\n"
        "where log_controlados_id like \"%005\"",
        "select SUBSTRING(log_controlados_id, 1, LENGTH(log_controlados_id)-3) \r\nfrom log_controlados\r\n"
        "where log_controlados_id like \"%005\"\r\norder by log_controlados_id desc limit 1" },
    { "no primary key, the key second in an index: the max() statement",
        { "create table log_lotes (log_lotes_id bigint, filial_id int, key (filial_id, log_lotes_id))",
            "insert into log_lotes values (6005, 5), (18005, 5), (28005, 6)" },
        "log_lotes", { { 5, "18" } },
        "select SUBSTRING(max(log_lotes_id), 1, LENGTH(max(log_lotes_id))-3) \r\nfrom log_lotes\r\n"
        "where log_lotes_id like \"%005\"\r\nand filial_id = 5",
        "" },
    { "composite primary key: the max() statement",
        { "create table config_tributaria_aliq (id bigint, uf char(2), filial_id int, primary key (uf, id))",
            "insert into config_tributaria_aliq values (3001, 'SP', 1), (9001, 'RJ', 1), (7001, 'SP', 2)" },
        "config_tributaria_aliq", { { 1, "9" } },
        "select SUBSTRING(max(id), 1, LENGTH(max(id))-3) \r\nfrom config_tributaria_aliq\r\nwhere id like \"%001\"\r\n"
        "and filial_id = 1",
        "" },
    { "text key: the numeric-order statement in both modes",
        { "create table arqs_efd (arqs_efd_id varchar(20) primary key)",
            "insert into arqs_efd values ('99001'), ('100001'), ('-5001')" },
        "arqs_efd", { { 1, "100" } },
        "select SUBSTRING(arqs_efd_id, 1, LENGTH(arqs_efd_id)-3) \r\nfrom arqs_efd\r\nwhere arqs_efd_id like \"%001\"\r\n"
        "and arqs_efd_id regexp \"^[-+]?[0-9]+$\"\r\norder by cast(arqs_efd_id as decimal(65)) desc limit 1",
        "" },
    { "zerofill: the key's text has leading zeros that max() drops",
        { "create table premios (premios_id int(8) unsigned zerofill primary key)",
            "insert into premios values (1), (5002)" },
        "premios", { { 1, "'' is not a valid integer value" }, { 2, "5" } },
        "select SUBSTRING(max(premios_id), 1, LENGTH(max(premios_id))-3) \r\nfrom premios\r\nwhere premios_id like \"%001\"",
        "" },
    { "decimal key: the max() statement and its conversion error",
        { "create table lote (lote_id decimal(10,3) primary key)", "insert into lote values (1234.001), (99.002)" },
        "lote", { { 1, "'1234.' is not a valid integer value" }, { 2, "'99.' is not a valid integer value" } },
        "select SUBSTRING(max(lote_id), 1, LENGTH(max(lote_id))-3) \r\nfrom lote\r\nwhere lote_id like \"%001\"",
        "" },
    { "a four-digit branch is matched whole and stripped of three",
        { "create table rotas (rotas_id int primary key, filial_id int)",
            "insert into rotas values (51000, 1000), (61000, 2), (71000, 1000)" },
        "rotas", { { 1000, "71" }, { 0, "0" } }, {}, "" },
    { "an empty table gives 0",
        { "create table medico (crm varchar(20), medico_id bigint primary key)" }, "medico", { { 1, "0" } }, {}, "" },
};

// Runs each row of kChaves through two tests: one asks for the last key directly, the other makes
// a whole run.
class ModoRapidoPorTabela : public ModoRapido, public ::testing::WithParamInterface<Caso> {};

// The options of scripts/gen-database.sh.
struct CasoGerado {
    const char* descricao;
    // Pasted as it stands into the generator's command line by gerar().
    const char* opcoes;
};

const CasoGerado kGerados[] = {
    { "the branches database", "" },
    { "five branches and a store's own layout", "--filiais 5 --loja" },
};

class ModoRapidoNoGerado : public ModoRapido, public ::testing::WithParamInterface<CasoGerado> {};

// The text of the ini and whether it turns the fast mode on. Section and key match in any case,
// blanks around the value are ignored and bare line feeds are accepted; "sim", an empty value and
// a key under another section leave it off.
const std::pair<const char*, bool> kTextosDoIni[] = {
    { "[ip]\r\nlocal=10.0.0.5\r\n", false },
    { "[Quorvel]\r\nrapido=1\r\n", true },
    { "[quorvel]\nRAPIDO = 1 \n", true },
    { "[Quorvel]\r\nrapido=0\r\n", false },
    { "[Quorvel]\r\nrapido=sim\r\n", false },
    { "[Quorvel]\r\nrapido=\r\n", false },
    { "[ip]\r\nrapido=1\r\n", false },
};

// Needs no database, so it does not derive from BancoConectado.
class ModoRapidoNoIni : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

} // namespace

TEST_P(ModoRapidoPorTabela, GivesTheMaxModesValueThroughTheKeyAndTheMaxStatementElsewhere)
{
    const Caso& c = GetParam();
    banco.exec(c.tabelas);
    bool primeira = true;
    for (const auto& [filial, valor] : c.valores) {
        SCOPED_TRACE("filial " + std::to_string(filial));
        // Later branches differ from the first in pattern and filter, so their statements would
        // not match the row's texts.
        const bool comStatement = primeira && !c.peloMaximo.empty();
        const Leitura peloMaximo = ler(c.tabela, filial, false, comStatement);
        const Leitura rapida = ler(c.tabela, filial, true, comStatement);
        // Both modes are held to the value written in the row and not merely to each other, so a
        // mistake that they share still shows.
        EXPECT_EQ(peloMaximo.valor, valor);
        EXPECT_EQ(rapida.valor, valor);
        if (comStatement) {
            EXPECT_EQ(peloMaximo.statement, c.peloMaximo);
            EXPECT_EQ(rapida.statement, c.rapida.empty() ? c.peloMaximo : c.rapida);
        }
        primeira = false;
    }
}

// With the prefix left empty, a test's name is just suite, test and case; PelaDescricao() supplies
// the case part.
INSTANTIATE_TEST_SUITE_P(, ModoRapidoPorTabela, ::testing::ValuesIn(kChaves), PelaDescricao());

TEST_P(ModoRapidoPorTabela, TheBatchedRunEndsAsTheTableByTableRun)
{
    const Caso& c = GetParam();
    banco.exec(kSequenciadores);
    // The table under test starts with a counter of 1. The entry for caixa has no table in any row
    // of kChaves, so the runs also meet a counter with nothing to read.
    banco.exec({ "insert into sequenciador values ('caixa', '118'), ('" + c.tabela + "', '1')" });
    banco.exec(c.tabelas);
    const auto& [filial, valor] = c.valores.front();
    // The first result is the run table by table, the second the fast one; the order matters to
    // the test below that splits the log between them.
    const auto [especificado, rapido] = modos.AtualizarNosDois(filial);
    EsperarIguais(especificado, rapido);
    // Only a value that its own statements fail on is left to them.
    const bool falha = valor.front() == '\'';
    // A failing row is known by the quote that opens messages such as "'99.' is not a valid
    // integer value", which no number starts with. For their first branch that is premios and
    // lote, where the fast run must hand over the table and the other run must stop.
    EXPECT_EQ(rapido.porTabela, falha ? std::set<std::string> { c.tabela } : std::set<std::string> {});
    EXPECT_EQ(especificado.concluida, !falha) << especificado.erro;
}

// Two comparisons on one generated database: first the last key of each table for several
// branches, then a whole run in each mode, judged by what it wrote and by the statements it sent.
TEST_P(ModoRapidoNoGerado, BothModesGiveEveryTableTheSameValueOnTheGeneratedDatabases)
{
    const std::string opcoes = GetParam().opcoes;

    // Counted from the generator's catalogue: no index on the key, a composite key, text keys.
    const std::set<std::string> ficamNoMax = { "redf", "config_tributaria_aliq" };
    const std::set<std::string> texto = { "pedidoeletronico_cod", "arqs_efd" };
    // Includes both sides of the three-digit limit, 999 and 1000, and branch 0.
    const std::int32_t filiais[] = { 1, 2, 7, 15, 42, 999, 1000, 0 };

    gerar(opcoes);
    std::vector<std::string> nomes(Tabelas.begin(), Tabelas.end());
    nomes.insert(nomes.end(), Tabelas64.begin(), Tabelas64.end());
    std::size_t lidas = 0;
    for (std::int32_t filial : filiais) {
        TUltimaChave peloMaximo(dm, filial);
        TUltimaChave rapida(dm, filial);
        rapida.UsarModoRapido(true);
        for (const std::string& nome : nomes) {
            // The catalogue names more than a given database need hold, and a missing table has no
            // last key to compare.
            if (!peloMaximo.TabelaExiste(nome))
                continue;
            const std::int64_t valor = peloMaximo.UltimoCodigo(nome);
            EXPECT_EQ(rapida.UltimoCodigo(nome), valor) << nome << ", filial " << filial;
            // The comparison adds 1 for a value above zero and 0 otherwise.
            lidas += valor > 0;
        }
    }
    // Most tables hold keys of most of these branches: the comparison is not of zeros.
    EXPECT_GT(lidas, 250u);

    // Whole runs, one in each mode: the same log, the same counters written, the same record.
    const std::vector<std::string> antes = modos.Sequenciadores();
    std::vector<std::map<std::string, std::set<std::string>>> lidasPor;
    // The readings above went through the same connection, so this count marks where the two runs
    // begin in its log.
    const std::size_t antesDosDois = banco.comandos(dm.Conexao.threadId()).size();
    const auto [especificado, rapido] = modos.AtualizarNosDois(1);
    ASSERT_TRUE(especificado.concluida) << especificado.erro;
    ASSERT_TRUE(rapido.concluida) << rapido.erro;
    const auto todos = banco.comandos(dm.Conexao.threadId());
    // The first run releases the lock when it ends, so the first release after the mark separates
    // its statements from the fast run's. The release itself falls into the second part, where
    // formas() passes over it.
    const auto fimDoEspecificado = std::find(todos.begin() + static_cast<long>(antesDosDois), todos.end(),
        std::string("select release_lock(concat(\"quorvel.\", left(database(), 56)))"));
    ASSERT_NE(fimDoEspecificado, todos.end());
    lidasPor.push_back(formas({ todos.begin() + static_cast<long>(antesDosDois), fimDoEspecificado }));
    lidasPor.push_back(formas({ fimDoEspecificado, todos.end() }));
    // Had the first run changed no counter, the equality of counters two lines below would prove
    // nothing.
    EXPECT_NE(especificado.sequenciadores, antes);
    EXPECT_EQ(rapido.linhas(), especificado.linhas());
    EXPECT_EQ(rapido.sequenciadores, especificado.sequenciadores);
    EXPECT_GT(especificado.linhas().size(), 200u);
    EsperarIguais(especificado, rapido);
    // Every table found in the batched readings and written in one batch: a few round trips in
    // all, where the run table by table takes seven a table.
    EXPECT_EQ(rapido.porTabela, std::set<std::string> {});
    EXPECT_LE(rapido.idasEVoltas, 15u);
    EXPECT_GT(especificado.idasEVoltas, 500u);

    // The max() run sent max() or the text form alone; the fast run read through an index
    // every table whose integer key leads one (log_controlados' plain index among them).
    std::set<std::string> pelaChave = lidasPor[0]["max"];
    // Starting from what the first run read by max(), the tables without a usable index are taken
    // out; a return of 1 also proves that each was there to begin with.
    for (const std::string& t : ficamNoMax)
        EXPECT_EQ(pelaChave.erase(t), 1u) << t;
    EXPECT_EQ(pelaChave.count("log_controlados"), 1u);
    EXPECT_GT(pelaChave.size(), 70u);
    using Formas = std::map<std::string, std::set<std::string>>;
    // The max entry is compared with itself, so the check lies in the rest: no "indice" entry at
    // all, and exactly the text tables under "texto".
    EXPECT_EQ(lidasPor[0], (Formas { { "max", lidasPor[0]["max"] }, { "texto", texto } }));
    // Comparing whole maps catches a table read in two forms, one missing from the run and one
    // that has slipped back to max().
    EXPECT_EQ(lidasPor[1], (Formas { { "indice", pelaChave }, { "max", ficamNoMax }, { "texto", texto } }));
}

INSTANTIATE_TEST_SUITE_P(, ModoRapidoNoGerado, ::testing::ValuesIn(kGerados), PelaDescricao());


TEST_P(ModoRapidoNoIni, OnlyRapidoEqualTo1InTheQuorvelSectionTurnsItOn)
{
    const auto& [texto, rapido] = GetParam();
    DiretorioTemporario pasta;
    const Configuracao ini = LerConfiguracao(pasta.escrever("sistema_vora.ini", texto));
    EXPECT_EQ(ini.rapido, rapido) << texto;
}

// Named by the text.
INSTANTIATE_TEST_SUITE_P(, ModoRapidoNoIni, ::testing::ValuesIn(kTextosDoIni),
    [](const auto& info) { return NomeDoCaso(info.param.first); });

TEST(ModoRapidoSemIni, IsOffWithoutTheFile)
{
    // The folder is new and nothing is written to it, so the path leads nowhere; an exception in
    // place of a default would fail the test.
    DiretorioTemporario pasta;
    EXPECT_FALSE(LerConfiguracao(pasta.caminho() / "nenhum.ini").rapido);
}
