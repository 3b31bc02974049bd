// The fast mode's batched run against the run table by table, on databases built to make the
// batch go wrong: the same values, log, record and error, the batch left to each table's own
// statements wherever it cannot be sure.
#include "CaixaSimulado.h"
#include "Casos.h"
#include "DoisModos.h"
#include "Espera.h"
#include "Fixture.h"
#include "ServidorPrivado.h"
#include "Tabelas.h"

#include <thread>

namespace {

// Databases built to make the batched run go wrong; porTabela: the tables the fast run leaves to
// their own statements.
struct CasoDeBanco {
    const char* descricao;
    // Run in order on an empty database; several rows leave a table out on purpose, as its absence
    // is the case.
    std::vector<std::string> banco;
    // Compared for equality, so a table that leaves the batch without need fails the row just as
    // one that wrongly stays in it.
    std::set<std::string> porTabela;
    // Whether the run table by table reaches its end. True by default, so just the rows that stop
    // at an error spell it out.
    bool concluida = true;
};

const char* const kClientes = "create table clientes (clientes_id bigint primary key, filial_id int)";
const char* const kUsuario = "create table usuario (codigo int primary key)";
// For branch 1 the filial_id column leaves out 9001, and 7001 gives a last code of 7.
const char* const kLinhas = "insert into clientes values (4001, 1), (9001, 2), (7001, 1)";
// No filial_id here, so the suffix alone decides: 12001 gives 12 for branch 1, and 3002 belongs to
// branch 2.
const char* const kLinhasUsuario = "insert into usuario values (12001), (3002)";

// When a reading or a write of the batch is refused, the tables go back to their own statements in
// order up to the one that fails: clientes, then grupo, with usuario never reached. A value that
// merely fails to convert, as lote's, sends back that table alone. In the wildcard row the
// underscore of formapgto_tipospgto matches the X, so the table seems to exist until its own
// statement fails. The 70 digits are 67 nines and 001, five more than decimal(65) holds. The row
// with two spellings of clientes declares its counters without a key, so both can be stored.
const CasoDeBanco kBancos[] = {
    { "a conversion error at a table ends both runs there",
        { kCriaSequenciador, kCriaSequenciador64, "insert into sequenciador values ('clientes', '1'), ('lote', '5')",
            kClientes, kLinhas, "create table lote (lote_id decimal(10,3) primary key)", "insert into lote values (1234.001)",
            kUsuario, kLinhasUsuario },
        { "lote" }, false },
    { "without sequenciador64 the run stops at the first table of the second list",
        { kCriaSequenciador, kClientes, kLinhas, "create table dav (dav_id bigint primary key)",
            "insert into dav values (5001)", "create table orcament (orcament_id bigint primary key)" },
        { "dav" }, false },
    { "PAF counters go to sequenciador64 when it holds a PAF entry, paf_req25_r06 as its ex table",
        { kCriaSequenciador, kCriaSequenciador64, "insert into sequenciador64 values ('paf_req25_r02', '3'), ('dav', '1')",
            "insert into sequenciador values ('paf_req25_r04', '8')",
            "create table paf_req25_r04 (id bigint primary key, filial_id int)", "insert into paf_req25_r04 values (5001, 1)",
            "create table paf_req25_r06 (id bigint primary key)", "insert into paf_req25_r06 values (99001)",
            "create table paf_req25_r06ex (id bigint primary key, filial_id int)",
            "insert into paf_req25_r06ex values (4001, 1), (8001, 2)",
            "create table paf_req25_r07 (id bigint primary key, filial_id int)", "insert into paf_req25_r07 values (11001, 3)",
            "create table paf_req25_r02 (id bigint primary key)", "create table dav (dav_id bigint primary key)",
            "insert into dav values (5001)" },
        {} },
    { "PAF counters go to sequenciador when sequenciador64 holds no PAF entry",
        { kCriaSequenciador, kCriaSequenciador64, "insert into sequenciador64 values ('dav', '1')",
            "create table paf_req25_r04 (id bigint primary key, filial_id int)", "insert into paf_req25_r04 values (5001, 1)",
            "create table paf_req25_r06 (id bigint primary key)",
            "create table paf_req25_r06ex (id bigint primary key)", "insert into paf_req25_r06ex values (4001)" },
        {} },
    { "PAF counters go to sequenciador when there is no sequenciador64",
        { kCriaSequenciador, "create table paf_req25_r04 (id bigint primary key)", "insert into paf_req25_r04 values (5001)",
            kClientes, kLinhas },
        {} },
    { "paf_req25_r06 without paf_req25_r06ex ends both runs there",
        { kCriaSequenciador, kCriaSequenciador64, kClientes, kLinhas, "create table paf_req25_r06 (id bigint primary key)",
            kUsuario, kLinhasUsuario },
        { "paf_req25_r06" }, false },
    { "a last key whose statement the server refuses leaves the batch to the tables' own statements",
        { kCriaSequenciador, kCriaSequenciador64, kClientes, kLinhas, "create table grupo (`grupo id` int)",
            "insert into grupo values (5001)", kUsuario, kLinhasUsuario },
        { "clientes", "grupo" }, false },
    { "a last key that the server cannot read leaves the batch to the tables' own statements",
        { kCriaSequenciador, kCriaSequenciador64, kClientes, kLinhas, "create table grupo (grupo_id int primary key)",
            "insert into grupo values (5001)", "alter table grupo discard tablespace", kUsuario, kLinhasUsuario },
        { "clientes", "grupo" }, false },
    { "a view in place of a catalogue table is read by its own statements",
        { kCriaSequenciador, kCriaSequenciador64, kClientes, kLinhas,
            "create view fornece as select clientes_id as fornece_id from clientes", kUsuario, kLinhasUsuario },
        { "fornece" } },
    { "a name found only through the wildcard of show tables like",
        { kCriaSequenciador, kCriaSequenciador64, kClientes, kLinhas,
            "create table formapgtoXtipospgto (id bigint primary key)" },
        { "formapgto_tipospgto" }, false },
    { "a table named in capitals",
        { kCriaSequenciador, kCriaSequenciador64, "create table CLIENTES (clientes_id bigint primary key)",
            "insert into CLIENTES values (4001)", kUsuario, kLinhasUsuario },
        { "clientes" } },
    { "a text key of 70 digits is read again on its own, as its cast warns",
        { kCriaSequenciador, kCriaSequenciador64, kClientes, kLinhas,
            "create table orcament (orcament_id varchar(80) primary key)",
            "insert into orcament values (concat(repeat('9', 67), '001')), ('12001'), ('99001')" },
        { "orcament" } },
    { "entries that a case-blind comparison takes for one are read on their own",
        { "create table sequenciador (nome_arquivo varchar(60), sequencia varchar(30))",
            "insert into sequenciador values ('clientes', '1'), ('Clientes', '2'), ('usuario', '4')", kCriaSequenciador64,
            kClientes, kLinhas, kUsuario, kLinhasUsuario },
        { "clientes" } },
    { "an entry spelt in capitals",
        { kCriaSequenciador, kCriaSequenciador64, "insert into sequenciador values ('CLIENTES', '1')", kClientes, kLinhas },
        {} },
    { "counters kept as numbers, and nulls",
        { SequenciadoresCom("bigint")[0], SequenciadoresCom("bigint")[1],
            "insert into sequenciador values ('clientes', 2), ('usuario', null)", "insert into sequenciador64 values ('dav', 7)",
            kClientes, kLinhas, kUsuario, kLinhasUsuario, "create table dav (dav_id bigint primary key)",
            "insert into dav values (5001), (6002)" },
        {} },
    { "no index on the key, a composite key and a text key",
        { kCriaSequenciador, kCriaSequenciador64, "create table redf (redf_id bigint, filial_id int)",
            "insert into redf values (6001, 1), (8001, 2)",
            "create table config_tributaria_aliq (id bigint, uf char(2), filial_id int, primary key (uf, id))",
            "insert into config_tributaria_aliq values (3001, 'SP', 1), (9001, 'RJ', 1)",
            "create table arqs_efd (arqs_efd_id varchar(20) primary key)",
            "insert into arqs_efd values ('99001'), ('100001')" },
        {} },
    { "a REPLACE that the server refuses ends both runs at its table",
        { kCriaSequenciador, kCriaSequenciador64, kClientes, kLinhas, kUsuario, kLinhasUsuario,
            "create trigger recusa before insert on sequenciador for each row begin if new.nome_arquivo = 'usuario' then"
            " signal sqlstate '45000' set message_text = 'recusada'; end if; end" },
        { "clientes", "usuario" }, false },
};

// Shared by the rows of kBancos and by the test with the till, which needs the same connected
// database but takes no parameter.
class ModoRapidoEmLote : public BancoConectado {
protected:
    DoisModos modos { banco, dm, diario };
};

class ModoRapidoNoBanco : public ModoRapidoEmLote, public ::testing::WithParamInterface<CasoDeBanco> {};

} // namespace

TEST_P(ModoRapidoNoBanco, TheBatchedRunEndsAsTheTableByTableRun)
{
    const CasoDeBanco& c = GetParam();
    banco.exec(c.banco);
    // Branch 1, so in the rows above the keys that count end in 001.
    const auto [especificado, rapido] = modos.AtualizarNosDois(1);
    EsperarIguais(especificado, rapido);
    // Equal results alone would not show whether the batch was used; this set tells which tables
    // were settled outside it.
    EXPECT_EQ(rapido.porTabela, c.porTabela);
    EXPECT_EQ(especificado.concluida, c.concluida) << especificado.erro;
}

INSTANTIATE_TEST_SUITE_P(, ModoRapidoNoBanco, ::testing::ValuesIn(kBancos), PelaDescricao());

namespace {

// On a server without strict mode a REPLACE may count a warning that only its own SHOW WARNINGS
// tells from a fitted value.
struct CasoSemModoEstrito {
    const char* descricao;
    std::vector<std::string> sequenciadores;
    // The exact text kept by the run table by table; "(nothing raised)" stands for a run that
    // ended without an exception.
    std::string erro;
    std::set<std::string> porTabela;
};

// The key 3000000000001 less its three digits is 3000000000. A varchar(30) counter holds it, so in
// the first row the warning comes just from obs, which has no default, and both tables are written
// one by one to the end. An int stops at 2147483647, so in the second row the value does not fit
// and the run ends at clientes, before usuario.
const CasoSemModoEstrito kSemModoEstrito[] = {
    { "a default given to a column the REPLACE leaves out is no error",
        { "create table sequenciador (nome_arquivo varchar(60) primary key, sequencia varchar(30), obs varchar(10) not null)",
            kCriaSequenciador64 },
        "(nothing raised)", { "clientes", "usuario" } },
    { "a counter that its column cannot hold ends both runs at its table", SequenciadoresCom("int"),
        "Out of range value for column 'sequencia' at row 1", { "clientes" } },
};

// Does not use BancoConectado, because the test needs a server started with its own options and so
// builds database, connection and diary itself.
class ModoRapidoSemModoEstrito : public ::testing::TestWithParam<CasoSemModoEstrito> {};

} // namespace

TEST_P(ModoRapidoSemModoEstrito, ABatchWhoseReplaceCountsAWarningIsWrittenTableByTable)
{
    const CasoSemModoEstrito& c = GetParam();
    // An empty SQL mode turns strict mode off, so a value that does not fit is cut down with a
    // warning and not refused. Declared first, the server object is destroyed last, after the
    // database and the connection that use it.
    ServidorPrivado servidor({ "--sql-mode=" });
    BancoDeTeste banco(servidor.settings());
    banco.exec(c.sequenciadores);
    // The key needs the bigint of kClientes; the limit under test is that of the counter's column
    // and not of the key's.
    banco.exec({ kClientes, "insert into clientes values (3000000000001, 1)", kUsuario, kLinhasUsuario });
    TDM dm;
    banco.conectar(dm);
    DiretorioTemporario pasta;
    const TDiarioNlanc diario({ pasta.caminho() });
    DoisModos modos(banco, dm, diario);
    const auto [especificado, rapido] = modos.AtualizarNosDois(1);
    EsperarIguais(especificado, rapido);
    // Checked on top of the equality of the two runs, which would also hold if both overlooked the
    // warning. In the second row the server only warns, yet its text must come out as the run's
    // error.
    EXPECT_EQ(especificado.erro, c.erro);
    EXPECT_EQ(rapido.porTabela, c.porTabela);
}

INSTANTIATE_TEST_SUITE_P(, ModoRapidoSemModoEstrito, ::testing::ValuesIn(kSemModoEstrito), PelaDescricao());

// A till that sells on a table while it is read moves its counter: after the batched readings, the
// table is read again on its own, as after a first try, and the run stops after the third, writing
// nothing from a reading the till overtook.
TEST_F(ModoRapidoEmLote, ACounterThatATillMovesDuringTheBatchedReadingsIsReadAgainOnItsOwn)
{
    // Counters kept as numbers, to match the number inserted for clientes below.
    banco.exec(SequenciadoresCom("bigint"));
    // The last key is 1000000 * 1000 + 1 = 1000000001, whose code 1000000 equals the counter
    // inserted with it, so the till starts from a counter that agrees with its table.
    banco.exec({
        // A text key: each reading goes through every row, long enough for the till to sell.
        "create table clientes (clientes_id varchar(20) primary key) engine=MyISAM",
        "insert into clientes select concat(seq * 1000 + 1) from (" + NumerosAte(1000000) + ") numeros",
        "insert into sequenciador values ('clientes', 1000000)",
    });
    dm.AbreSequenciador(true);
    RegistroDeTeste registro;
    std::string erro;
    // Marks the end of what this connection has sent so far, so the counts below take in the
    // update's statements alone.
    const std::size_t antes = banco.comandos(dm.Conexao.threadId()).size();
    {
        CaixaSimulado caixa(banco.settings());
        // The run must not start before the till is really selling, or it could read a counter
        // that stands still and finish without a retry.
        ASSERT_TRUE(EsperarAte([&] { return caixa.vendas() > 3; }, std::chrono::seconds(10))) << caixa.ultimaFalha();
        TAtualizacaoSequenciador atualizacao(dm, 1, registro, diario);
        // Has to come before Executar, or the run would not start with the batched readings.
        atualizacao.UsarModoRapido(true);
        erro = MensagemDe([&] { atualizacao.Executar(OpcaoNlanc::NaoAjustar); });
        // The till goes on selling for a while after the run has stopped: a counter put back too
        // low would make it meet keys that already exist, and those are counted below.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Stopped before its totals are read, so that they no longer change between the checks.
        caixa.Parar();
        EXPECT_EQ(caixa.duplicadas(), 0) << "the till met keys the run had put under its counter";
        EXPECT_EQ(caixa.falhas(), 0) << caixa.ultimaFalha();
    }
    // Only the start of the message is compared, which leaves whatever follows the number of tries
    // free to vary.
    EXPECT_EQ(erro.rfind("O contador da tabela clientes mudou enquanto ela era lida, em 3 tentativas", 0), 0U) << erro;
    const auto todos = banco.comandos(dm.Conexao.threadId());
    const std::vector<std::string> daAtualizacao(todos.begin() + static_cast<long>(antes), todos.end());
    // Three tries leave two of these statements, since the first try read the counter within the
    // batch and just the second and third ask for this table by itself.
    EXPECT_EQ(std::count(daAtualizacao.begin(), daAtualizacao.end(),
                  "select sequencia from sequenciador where nome_arquivo = \"clientes\""),
        2);
    // The batched readings have already found the table, so the retries go straight to the counter
    // and the keys.
    EXPECT_EQ(std::count(daAtualizacao.begin(), daAtualizacao.end(), "show tables like \"clientes\""), 0);
    // However the run ended, the counter must not lie behind the keys sold. The key is text, so it
    // is cast before max() to compare as a number, and div 1000 drops the branch: 1000000001
    // becomes 1000000.
    EXPECT_GE(std::stoll(banco.valor("select sequencia from sequenciador where nome_arquivo = 'clientes'")),
        std::stoll(banco.valor("select max(cast(clientes_id as unsigned)) div 1000 from clientes")));
}
