/*
 * Runs TAtualizacaoSequenciador against a test database and checks both what it sends and what it
 * leaves behind. For each table found, a run takes the greatest key ending in 001, drops those
 * three digits and stores the rest as the table's counter in sequenciador or sequenciador64. The
 * first test compares the full list of statements, the counters and the log of one run; the
 * parameterized ones cover where PAF counters go and which error ends a run. The last one stops a
 * run from another thread while a lock holds it. Tables are created before the run, since a table
 * that is absent is only probed and reported as not found.
 */
#include "AutocommitOff.h"
#include "Casos.h"
#include "Catalogo.h"
#include "Fixture.h"
#include "Tabelas.h"

#include <chrono>
#include <map>
#include <thread>

namespace {

// The probe sent once for each listed table; the comparison is on whole strings, so quotes and
// spacing here must match the run's text exactly.
std::string existe(const std::string& nome)
{
    return "show tables like \"" + nome + "\"";
}

class Atualizacao : public BancoConectado {
protected:
    // Builds a new updater for each call but shares the fixture's registro, so a second call in
    // one test would add to the same log.
    ResultadoDaAtualizacao executar(std::int32_t filial = 1, OpcaoNlanc nlanc = OpcaoNlanc::NaoAjustar)
    {
        TAtualizacaoSequenciador atualizacao(dm, filial, registro, diario);
        return atualizacao.Executar(nlanc);
    }

    // The map sorts by nome_arquivo, so comparisons don't depend on the order in which the server
    // returns rows; a repeated name would keep only its last value.
    std::map<std::string, std::string> linhasDe(const std::string& tabela)
    {
        std::map<std::string, std::string> saida;
        for (const auto& l : banco.query("select nome_arquivo, sequencia from " + tabela).rows)
            saida[l[0].toText()] = l[1].toText();
        return saida;
    }

    // The statements of a run in which only the named tables exist.
    static std::vector<std::string> esperado(const std::map<std::string, std::vector<std::string>>& presentes)
    {
        std::vector<std::string> saida;
        // Tabelas goes first, then Tabelas64: the expected order is that of the lists, not the
        // alphabetical one of the map.
        for (const auto& lista : { std::vector<std::string_view>(Tabelas.begin(), Tabelas.end()),
                 std::vector<std::string_view>(Tabelas64.begin(), Tabelas64.end()) }) {
            for (std::string_view nome : lista) {
                saida.push_back(existe(std::string(nome)));
                // A table missing from the map adds just its probe. A key that is in neither list
                // adds nothing, so a misspelt name shows up as a missing statement in the
                // comparison.
                if (auto p = presentes.find(std::string(nome)); p != presentes.end())
                    saida.insert(saida.end(), p->second.begin(), p->second.end());
            }
        }
        return saida;
    }

    RegistroDeTeste registro;
};

const std::string kExiste64 = "SHOW tables LIKE \"seq%64\"";
const std::string kSemPaf = "select * from sequenciador64 where nome_arquivo like \"paf_req25_r%\"";

// One state of sequenciador64, and the place where a PAF counter must land because of it.
struct CasoPaf {
    const char* descricao;
    std::vector<std::string> sequenciador64;
    // The statements expected before the write, in order; the write itself is not listed.
    std::vector<std::string> consultasPaf;
    const char* destino;
    const char* nome;
};

// The mere presence of sequenciador64 is not enough: it must already hold a paf_req25_r row. Any
// such row counts, so r04 sends the r06 counter there. The name changes with the table, plain in
// sequenciador and with the "ex" suffix in sequenciador64.
const CasoPaf kDestinosPaf[] = {
    { "no sequenciador64", {}, { kExiste64 }, "sequenciador", "paf_req25_r06" },
    { "sequenciador64 without PAF rows", { kCriaSequenciador64, "insert into sequenciador64 values ('dav', '1')" },
        { kExiste64, kSemPaf }, "sequenciador", "paf_req25_r06" },
    { "sequenciador64 with a PAF row",
        { kCriaSequenciador64, "insert into sequenciador64 values ('paf_req25_r04', '1')" }, { kExiste64, kSemPaf },
        "sequenciador64", "paf_req25_r06ex" },
};

class AtualizacaoPaf : public Atualizacao, public ::testing::WithParamInterface<CasoPaf> {};

struct CasoErro {
    const char* descricao;
    std::vector<std::string> tabelas;
    // %DB stands for the test database's name, which comNome puts in before the comparison.
    std::string mensagem;
    // The end of the log: the last table that was completed, with nothing about the one that
    // failed.
    std::vector<std::string> ultimasLinhas;
};

// Each case lets clientes succeed first, so there is a counter to find after the error. In the
// last case the key '001' has length 3, so SUBSTRING takes 0 characters and yields '', which is no
// integer. An empty table is different: its maximum is null and the counter becomes 0, as clientes
// shows in the second case.
const CasoErro kPrimeirosErros[] = {
    { "paf_req25_r06 without paf_req25_r06ex",
        { "create table clientes (clientes_id bigint primary key)", "insert into clientes values (5001)",
            "create table paf_req25_r06 (id bigint primary key)" },
        "Table '%DB.paf_req25_r06ex' doesn't exist",
        { "Tabela atualizada: CLIENTES", "Valor atualizado: 5", "" } },
    { "sequenciador64 missing while dav exists",
        { "drop table sequenciador64", "create table clientes (clientes_id bigint primary key)",
            "create table dav (dav_id bigint primary key)" },
        "Table '%DB.sequenciador64' doesn't exist",
        { "Tabela atualizada: CLIENTES", "Valor atualizado: 0", "" } },
    { "a greatest key of three characters",
        { "create table clientes (clientes_id bigint primary key)", "insert into clientes values (5001)",
            "create table produto (produto_id varchar(10) primary key)", "insert into produto values ('001')" },
        "'' is not a valid integer value", { "Tabela atualizada: CLIENTES", "Valor atualizado: 5", "" } },
};

class AtualizacaoComErro : public Atualizacao, public ::testing::WithParamInterface<CasoErro> {};

} // namespace

TEST_F(Atualizacao, SendsTheStatementsWritesTheCountersAndLogsEachTable)
{
    banco.exec(kSequenciadores);
    // Each row tests one rule. For branch 1, clientes gives 12001, so 12: 15001 belongs to branch
    // 2, and 99002 also fails the 001 ending. In lote, '99001' is greater as text but 100001 is
    // greater as a number, so 100 is expected. redf is empty and has no filial_id, hence 0 and no
    // branch filter. The row paf_req25_r02 sends the PAF counter to sequenciador64.
    banco.exec({
        "insert into sequenciador values ('clientes', '1'), ('outra', '77')",
        "insert into sequenciador64 values ('paf_req25_r02', '3')",
        "create table clientes (clientes_id bigint primary key, filial_id int)",
        "insert into clientes values (12001, 1), (99002, 2), (15001, 2)",
        "create table paf_req25_r06 (id bigint primary key)",
        "create table paf_req25_r06ex (id bigint primary key, filial_id int)",
        "insert into paf_req25_r06ex values (31001, 1)",
        "create table lote (lote_id varchar(20) primary key)",
        "insert into lote values ('99001'), ('100001')",
        "create table redf (redf_id bigint primary key)",
        "create table dav (dav_id bigint primary key, filial_id int)",
        "insert into dav values (5001, 1), (8001, 1)",
    });
    dm.AbreSequenciador(true);
    // Statements sent up to here, while the counters were being opened, are left out of the
    // comparison below.
    const auto antes = enviados().size();

    const ResultadoDaAtualizacao resultado = executar();

    const std::string selecao = "select SUBSTRING(max(%K), 1, LENGTH(max(%K))-3) \r\nfrom %T\r\nwhere %K like \"%001\"";
    // Fills in the query used for numeric keys; fim carries the branch filter for tables that have
    // filial_id. The text key of lote needs a numeric ordering instead, so its query is written
    // out in full.
    auto select = [&](std::string t, const std::string& k, const std::string& fim = "") {
        std::string s = selecao;
        for (std::size_t p; (p = s.find("%K")) != std::string::npos;)
            s.replace(p, 2, k);
        s.replace(s.find("%T"), 2, t);
        return s + fim;
    };
    const std::string paf = "SHOW tables LIKE \"seq%64\"";
    const std::string pafSem = "select * from sequenciador64 where nome_arquivo like \"paf_req25_r%\"";
    std::vector<std::string> previstos = esperado({
        { "clientes",
            { "show fields from clientes", "show fields from clientes",
                select("clientes", "clientes_id", "\r\nand filial_id = 1"),
                "replace into sequenciador(nome_arquivo,sequencia) values(\"clientes\",\"12\")" } },
        { "paf_req25_r06",
            { "show fields from paf_req25_r06ex", "show fields from paf_req25_r06ex",
                select("paf_req25_r06ex", "id", "\r\nand filial_id = 1"), paf, pafSem,
                "replace into sequenciador64(nome_arquivo,sequencia) values(\"paf_req25_r06ex\",\"31\")" } },
        { "lote",
            { "show fields from lote", "show fields from lote",
                "select SUBSTRING(lote_id, 1, LENGTH(lote_id)-3) \r\nfrom lote\r\nwhere lote_id like \"%001\"\r\n"
                "and lote_id regexp \"^[-+]?[0-9]+$\"\r\norder by cast(lote_id as decimal(65)) desc limit 1",
                "replace into sequenciador(nome_arquivo,sequencia) values(\"lote\",\"100\")" } },
        { "redf",
            { "show fields from redf", "show fields from redf", select("redf", "redf_id"),
                "replace into sequenciador(nome_arquivo,sequencia) values(\"redf\",\"0\")" } },
        { "dav",
            { "show fields from dav", "show fields from dav", select("dav", "dav_id", "\r\nand filial_id = 1"),
                "replace into sequenciador64 (nome_arquivo, sequencia) values(\"dav\",\"8\")" } },
    });
    // The run ends by reading both counter tables again, after the last write, so that the new
    // values are the ones shown.
    previstos.push_back("select s.nome_arquivo, s.sequencia from sequenciador64 as s  union  select s.nome_arquivo, "
                        "s.sequencia from sequenciador as s  order by nome_arquivo");
    const auto todos = enviados();
    EXPECT_EQ(std::vector<std::string>(todos.begin() + static_cast<long>(antes), todos.end()), previstos);

    // The row 'outra' matches no table created here and must keep its 77: a run replaces single
    // rows and doesn't clear the table.
    EXPECT_EQ(linhasDe("sequenciador"),
        (std::map<std::string, std::string> { { "clientes", "12" }, { "lote", "100" }, { "outra", "77" }, { "redf", "0" } }));
    EXPECT_EQ(linhasDe("sequenciador64"),
        (std::map<std::string, std::string> { { "dav", "8" }, { "paf_req25_r02", "3" }, { "paf_req25_r06ex", "31" } }));

    // REDF comes before LOTE because the log follows the order of Tabelas; DAV is last because it
    // belongs to Tabelas64.
    EXPECT_EQ(registro.linhas(),
        (std::vector<std::string> { "Iniciando atualização de registros...", "", "Tabela atualizada: CLIENTES",
            "Valor atualizado: 12", "", "Tabela atualizada: REDF", "Valor atualizado: 0", "", "Tabela atualizada: LOTE",
            "Valor atualizado: 100", "", "Tabela atualizada: PAF_REQ25_R06", "Valor atualizado: 31", "",
            "Tabela atualizada: DAV", "Valor atualizado: 8", "", "Atualização concluída." }));

    EXPECT_TRUE(resultado.concluida);
    // Five listed tables exist. paf_req25_r06ex was created too, but it is read on behalf of
    // paf_req25_r06 and doesn't count as a sixth.
    EXPECT_EQ(resultado.NaoEncontradas.size(), kTotalDeTabelas - 5);
    EXPECT_EQ(resultado.NaoEncontradas.front(), "dependentes");
    EXPECT_EQ(resultado.NaoEncontradas.back(), "orcament");
    EXPECT_EQ(registro.ultimoProgresso(), std::make_pair(kTotalDeTabelas, kTotalDeTabelas));
    // Four rows in sequenciador plus three in sequenciador64.
    EXPECT_EQ(dm.QSeq.recordCount(), 7U);
}

TEST_P(AtualizacaoPaf, PafValuesGoWhereSequenciador64Says)
{
    const CasoPaf& c = GetParam();
    banco.exec({ kCriaSequenciador, "create table paf_req25_r06 (id bigint primary key)",
        "create table paf_req25_r06ex (id bigint primary key)", "insert into paf_req25_r06ex values (4001)" });
    banco.exec(c.sequenciador64);
    TAtualizacaoSequenciador atualizacao(dm, 1, registro, diario);
    // Neither entry existed when the table's reading began.
    const TAtualizacaoSequenciador::Leitura antes
        = { { "sequenciador/paf_req25_r06", std::nullopt }, { "sequenciador64/paf_req25_r06ex", std::nullopt } };
    AutocommitOff semAutocommit(dm.Conexao);
    EXPECT_TRUE(atualizacao.GravaSequenciaPaf(semAutocommit, "paf_req25_r06", "4", antes));

    auto enviadosAqui = enviados();
    ASSERT_EQ(enviadosAqui.size(), c.consultasPaf.size() + 1);
    // The last statement is the write; it is checked by the row it leaves rather than by its text.
    enviadosAqui.pop_back();
    EXPECT_EQ(enviadosAqui, c.consultasPaf);
    EXPECT_EQ(banco.valor(std::string("select sequencia from ") + c.destino + " where nome_arquivo = '" + c.nome + "'"), "4");
}

INSTANTIATE_TEST_SUITE_P(, AtualizacaoPaf, ::testing::ValuesIn(kDestinosPaf), PelaDescricao());

TEST_P(AtualizacaoComErro, TheFirstErrorEndsTheRunAndKeepsWhatWasWritten)
{
    const CasoErro& c = GetParam();
    banco.exec(kSequenciadores);
    banco.exec(c.tabelas);
    TAtualizacaoSequenciador atualizacao(dm, 1, registro, diario);

    EXPECT_EQ(MensagemDe([&] { atualizacao.Executar(OpcaoNlanc::NaoAjustar); }), banco.comNome(c.mensagem));

    const auto linhas = registro.linhas();
    // Without this check, a shorter log would make the subtraction below step before the start of
    // the vector.
    ASSERT_GE(linhas.size(), c.ultimasLinhas.size());
    EXPECT_EQ(std::vector<std::string>(linhas.end() - static_cast<long>(c.ultimasLinhas.size()), linhas.end()),
        c.ultimasLinhas);
    // The error undoes nothing: the counter stored for clientes before the failing table is still
    // there.
    EXPECT_NE(banco.valor("select sequencia from sequenciador where nome_arquivo = 'clientes'"), "");
}

INSTANTIATE_TEST_SUITE_P(, AtualizacaoComErro, ::testing::ValuesIn(kPrimeirosErros), PelaDescricao());

TEST_F(Atualizacao, StoppingCancelsTheStatementInProgressWithoutHalfApplyingIt)
{
    banco.exec(kSequenciadores);
    // The lock belongs to banco's session, so the run, on dm's connection, blocks when it reads
    // clientes.
    banco.exec({ "create table clientes (clientes_id bigint primary key)", "insert into clientes values (5001)",
        "lock tables clientes write" });
    TAtualizacaoSequenciador atualizacao(dm, 1, registro, diario);
    std::string erro;
    std::thread emSegundoPlano([&] { erro = MensagemDe([&] { atualizacao.Executar(OpcaoNlanc::NaoAjustar); }); });
    // Gives the run time to reach the lock, so that the stop meets a statement in progress.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const auto inicio = std::chrono::steady_clock::now();
    atualizacao.Parar();
    // The join must come before erro is read, since the other thread writes it.
    emSegundoPlano.join();
    const auto duracao = std::chrono::steady_clock::now() - inicio;
    // Released only after the time is taken, so the run can't have ended because the lock went
    // away. It must also precede the count below: a session holding LOCK TABLES may not read
    // tables it didn't lock.
    banco.exec({ "unlock tables" });

    EXPECT_LT(duracao, std::chrono::seconds(2));
    EXPECT_EQ(erro, "Query execution was interrupted");
    EXPECT_EQ(banco.valor("select count(*) from sequenciador"), "0");
}
