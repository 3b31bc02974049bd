/*
 * Runs the branch key lookup of TUltimaChave against real tables and compares both its answers and
 * the SQL it sends. A key is a counter followed by the branch in at least three digits, so the
 * lookup takes the greatest key ending in the branch's suffix and drops its last three characters.
 * Tables of cases feed the parameterised suites: one for keys that give a number, one for keys
 * that fail to convert, one for the suffix alone. The database suites create their tables first
 * and only then build the TUltimaChave; the suffix suite creates none.
 */
#include "Casos.h"
#include "Erros.h"
#include "Fixture.h"
#include "UltimaChave.h"

namespace {

// Kept apart from the parameterised fixtures below, which derive from it, so that a plain TEST_F
// can use the same database setup without needing a row.
class UltimaChave : public BancoConectado {};

// One lookup that must succeed. The descricao becomes the test's name, so two rows must still
// differ once NomeDoCaso has turned their punctuation into underscores: GoogleTest refuses
// duplicate names.
struct Caso {
    const char* descricao;
    // Setup statements, run in order before the log position is taken, so they never appear in
    // statements.
    std::vector<std::string> tabelas;
    std::int32_t filial;
    std::string tabela;
    // The key without its last three characters, not the whole key; 0 when no key qualifies.
    std::int64_t esperado;
    // The exact log, in order, of TabelaExiste followed by UltimoCodigo, CRLFs included. Left
    // empty, it skips that comparison and only esperado is checked.
    std::vector<std::string> statements;
};

// In the first row, branch 1 leaves 5001 and 7001: 9001 belongs to branch 2 and 8002 ends in 002.
// The greatest, 7001, loses its last three digits and gives 7. Numeric keys are ranked by max(),
// but as text '99001' sorts above '100001', so varchar keys are filtered by a regexp and ordered
// by a cast, giving 100 instead of 99. The orcament row expects a second query, limited to 65
// digits after any leading zeros; in pedido the excess length is only zeros, and one query is
// enough.
const Caso kChaves[] = {
    { "numeric key with filial_id: both conditions hold",
        { "create table clientes (nome varchar(10), clientes_id bigint primary key, filial_id int)",
            "insert into clientes values ('a', 5001, 1), ('b', 9001, 2), ('c', 7001, 1), ('d', 8002, 1), ('e', 12002, 2)" },
        1, "clientes", 7,
        { "show tables like \"clientes\"", "show fields from clientes", "show fields from clientes",
            "select SUBSTRING(max(clientes_id), 1, LENGTH(max(clientes_id))-3) \r\nfrom clientes\r\n"
            "where clientes_id like \"%001\"\r\nand filial_id = 1" } },
    { "no filial_id: the suffix alone selects the branch",
        { "create table grupo (grupo_id int primary key)", "insert into grupo values (3042), (4001), (9041)" }, 42,
        "grupo", 3,
        { "show tables like \"grupo\"", "show fields from grupo", "show fields from grupo",
            "select SUBSTRING(max(grupo_id), 1, LENGTH(max(grupo_id))-3) \r\nfrom grupo\r\nwhere grupo_id like \"%042\"" } },
    { "paf_req25_r07 never gets the filial_id line",
        { "create table paf_req25_r07 (id bigint primary key, filial_id int)",
            "insert into paf_req25_r07 values (11007, 3), (2007, 7)" },
        7, "paf_req25_r07", 11,
        { "show tables like \"paf_req25_r07\"", "show fields from paf_req25_r07",
            "select SUBSTRING(max(id), 1, LENGTH(max(id))-3) \r\nfrom paf_req25_r07\r\nwhere id like \"%007\"" } },
    { "paf_req25_r06 reads from paf_req25_r06ex",
        { "create table paf_req25_r06 (id bigint primary key)", "insert into paf_req25_r06 values (99001)",
            "create table paf_req25_r06ex (id bigint primary key)", "insert into paf_req25_r06ex values (4001)" },
        1, "paf_req25_r06", 4,
        { "show tables like \"paf_req25_r06\"", "show fields from paf_req25_r06ex",
            "show fields from paf_req25_r06ex",
            "select SUBSTRING(max(id), 1, LENGTH(max(id))-3) \r\nfrom paf_req25_r06ex\r\nwhere id like \"%001\"" } },
    { "without a primary key the first column is the key",
        { "create table feriado (codigo bigint, descricao varchar(20), filial_id int)",
            "insert into feriado values (6005, 'x', 5), (8005, 'y', 5)" },
        5, "feriado", 8,
        { "show tables like \"feriado\"", "show fields from feriado", "show fields from feriado",
            "select SUBSTRING(max(codigo), 1, LENGTH(max(codigo))-3) \r\nfrom feriado\r\n"
            "where codigo like \"%005\"\r\nand filial_id = 5" } },
    { "composite primary key: the first key column in column order",
        { "create table rotas (filial_id int, rota bigint, parte int, primary key (parte, rota))",
            "insert into rotas values (1, 3001, 9), (1, 2001, 8)" },
        1, "rotas", 3,
        { "show tables like \"rotas\"", "show fields from rotas", "show fields from rotas",
            "select SUBSTRING(max(rota), 1, LENGTH(max(rota))-3) \r\nfrom rotas\r\n"
            "where rota like \"%001\"\r\nand filial_id = 1" } },
    { "no key of the branch gives 0",
        { "create table redf (redf_id bigint primary key, filial_id int)", "insert into redf values (5002, 2)" }, 1,
        "redf", 0, {} },
    { "text keys: the greatest whole number, not text order",
        { "create table lote (lote_id varchar(20) primary key, filial_id int)",
            "insert into lote values ('99001', 1), ('100001', 1), ('5000002', 2), ('20001', 1)" },
        1, "lote", 100,
        { "show tables like \"lote\"", "show fields from lote", "show fields from lote",
            "select SUBSTRING(lote_id, 1, LENGTH(lote_id)-3) \r\nfrom lote\r\nwhere lote_id like \"%001\"\r\n"
            "and filial_id = 1\r\nand lote_id regexp \"^[-+]?[0-9]+$\"\r\n"
            "order by cast(lote_id as decimal(65)) desc limit 1" } },
    { "zero-padded text keys of one width keep text order",
        { "create table espec (espec_id char(8) primary key)", "insert into espec values ('00099001'), ('00100001')" },
        1, "espec", 100, {} },
    { "text keys: leading zeros of a wider key do not make it greater",
        { "create table grupo_precos (id varchar(20) primary key)",
            "insert into grupo_precos values ('0000005001'), ('100001'), ('99001')" },
        1, "grupo_precos", 100, {} },
    { "text keys: a negative key loses to a positive one",
        { "create table cadofertas (id varchar(20) primary key)", "insert into cadofertas values ('-15001'), ('98001')" },
        1, "cadofertas", 98, {} },
    { "text keys: keys with blanks, exponents or letters neither win nor stop the run",
        { "create table fornece (id varchar(20) primary key)",
            "insert into fornece values ('  900001'), ('9e9001'), ('AB9001'), ('12.5001'), ('42001'), ('+7001')" },
        1, "fornece", 42, {} },
    { "text keys: only keys that are not whole numbers give 0",
        { "create table rotas2 (id varchar(20) primary key)", "insert into rotas2 values ('X1001'), (' 5001')" },
        1, "rotas2", 0, {} },
    // The cast holds 65 digits: a longer key would be clamped to 65 nines and win.
    { "text keys: a key of 70 digits neither wins nor stops the run",
        { "create table orcament (orcament_id varchar(80) primary key)",
            "insert into orcament values (concat(repeat('9', 67), '001')), ('12001'), ('99001')" },
        1, "orcament", 99,
        { "show tables like \"orcament\"", "show fields from orcament", "show fields from orcament",
            "select SUBSTRING(orcament_id, 1, LENGTH(orcament_id)-3) \r\nfrom orcament\r\nwhere orcament_id like \"%001\"\r\n"
            "and orcament_id regexp \"^[-+]?[0-9]+$\"\r\norder by cast(orcament_id as decimal(65)) desc limit 1",
            "select SUBSTRING(orcament_id, 1, LENGTH(orcament_id)-3) \r\nfrom orcament\r\nwhere orcament_id like \"%001\"\r\n"
            "and orcament_id regexp \"^[-+]?0*[0-9]{1,65}$\"\r\norder by cast(orcament_id as decimal(65)) desc limit 1" } },
    { "text keys: a zero-padded key longer than 65 characters counts by its value",
        { "create table pedido (pedido_id varchar(100) primary key)",
            "insert into pedido values (concat(repeat('0', 80), '7001')), ('12001'), (concat(repeat('0', 70), '5001'))" },
        1, "pedido", 12,
        { "show tables like \"pedido\"", "show fields from pedido", "show fields from pedido",
            "select SUBSTRING(pedido_id, 1, LENGTH(pedido_id)-3) \r\nfrom pedido\r\nwhere pedido_id like \"%001\"\r\n"
            "and pedido_id regexp \"^[-+]?[0-9]+$\"\r\norder by cast(pedido_id as decimal(65)) desc limit 1" } },
    { "text keys: beside a key of 70 digits a long zero-padded one is still read by its value",
        { "create table compras (compras_id varchar(100) primary key)",
            "insert into compras values (concat(repeat('9', 67), '001')), (concat(repeat('0', 80), '45001')), "
            "(concat(repeat('1', 66), '001')), ('12001')" },
        1, "compras", 45, {} },
    { "keys above 2^53 keep every digit",
        { "create table dav (dav_id varchar(30) primary key)",
            "insert into dav values ('9007199254740993001'), ('9007199254740992001')" },
        1, "dav", 9007199254740993, {} },
    { "a branch of four digits is matched whole but only three are stripped",
        { "create table premios (premios_id bigint primary key, filial_id int)",
            "insert into premios values (51000, 1000), (61000, 2)" },
        1000, "premios", 51, {} },
    { "branch 0 uses the suffix 000",
        { "create table redutor (redutor_id bigint primary key, filial_id int)",
            "insert into redutor values (7000, 0), (9000, 1)" },
        0, "redutor", 7,
        { "show tables like \"redutor\"", "show fields from redutor", "show fields from redutor",
            "select SUBSTRING(max(redutor_id), 1, LENGTH(max(redutor_id))-3) \r\nfrom redutor\r\n"
            "where redutor_id like \"%000\"\r\nand filial_id = 0" } },
};

// WithParamInterface adds GetParam to a fixture that already derives from a test class;
// TestWithParam would bring in a second ::testing::Test base.
class UltimaChaveDaFilial : public UltimaChave, public ::testing::WithParamInterface<Caso> {};

// One lookup that must throw. The table's name also names the test, so it may appear only once in
// kChavesInvalidas.
struct CasoErro {
    const char* tabela;
    // Goes between the parentheses of create table, so it may hold several columns.
    const char* colunas;
    // Goes after values, so each row brings its own parentheses.
    const char* linhas;
    const char* mensagem;
};

const CasoErro kChavesInvalidas[] = {
    { "clientes", "clientes_id varchar(10) primary key", "('001')", "'' is not a valid integer value" },
    { "usuario", "usuario_id varchar(10) primary key", "('-001')", "'-' is not a valid integer value" },
    { "lote", "lote_id decimal(10,3) primary key", "(1234.001)", "'1234.' is not a valid integer value" },
    { "medico", "medico_id double primary key", "(1234.5001)", "'1234.5' is not a valid integer value" },
};

class UltimaChaveInvalida : public UltimaChave, public ::testing::WithParamInterface<CasoErro> {};

struct CasoSufixo {
    std::int32_t filial;
    const char* sufixo;
};

// Three digits is a minimum, not a fixed width: 42 is padded to 042, while 1000 and 123456 stay
// whole. The values 999 and 1000 sit on either side of that boundary.
const CasoSufixo kSufixos[] = { { 0, "000" }, { 1, "001" }, { 42, "042" }, { 999, "999" }, { 1000, "1000" },
    { 123456, "123456" } };

// Needs no database fixture, since the suffix depends only on the branch number.
class SufixoFilial : public ::testing::TestWithParam<CasoSufixo> {};

} // namespace

TEST_P(UltimaChaveDaFilial, QueriesTheGreatestKeyOfTheBranch)
{
    const Caso& c = GetParam();
    banco.exec(c.tabelas);
    // Taken after the setup and before the first call under test, so that everything logged from
    // here on comes from TUltimaChave.
    const auto antes = enviados().size();
    TUltimaChave chave(dm, c.filial);
    // Part of the expected log as well as a check: its show tables statement is the first entry of
    // each non-empty statements list. ASSERT ends the test here, as reading the key of a missing
    // table would throw.
    ASSERT_TRUE(chave.TabelaExiste(c.tabela));
    EXPECT_EQ(chave.UltimoCodigo(c.tabela), c.esperado);
    if (!c.statements.empty()) {
        // Held in one variable because both iterators below must come from the same container.
        const auto todos = enviados();
        // Compares the whole tail of the log, so an extra statement fails the test just as a
        // missing or reordered one does.
        EXPECT_EQ(std::vector<std::string>(todos.begin() + static_cast<long>(antes), todos.end()), c.statements);
    }
}

// The empty first argument leaves the test names without an instantiation prefix.
INSTANTIATE_TEST_SUITE_P(, UltimaChaveDaFilial, ::testing::ValuesIn(kChaves), PelaDescricao());

TEST_P(UltimaChaveInvalida, KeysThatDoNotStripToAWholeNumberFailWithTheConversionError)
{
    const CasoErro& c = GetParam();
    // None of these tables has a filial_id column, so the suffix alone selects the key.
    banco.exec({ std::string("create table ") + c.tabela + " (" + c.colunas + ")",
        std::string("insert into ") + c.tabela + " values " + c.linhas });
    // Must stay branch 1, as the keys in the table all end in 001; another branch would find none
    // of them and reach no conversion.
    TUltimaChave chave(dm, 1);
    // Called without TabelaExiste first: UltimoCodigo does not depend on it.
    EXPECT_EQ(MensagemDe([&] { chave.UltimoCodigo(c.tabela); }), c.mensagem) << c.tabela;
}

// Named by the table.
INSTANTIATE_TEST_SUITE_P(, UltimaChaveInvalida, ::testing::ValuesIn(kChavesInvalidas),
    [](const auto& info) { return NomeDoCaso(info.param.tabela); });

TEST_F(UltimaChave, MissingTablesAreNotFoundAndTheirNamesAreLikePatterns)
{
    // Differs from the name looked up below only by an X where that one has an underscore.
    banco.exec({ "create table formapgtoXtipospgto (id int)" });
    TUltimaChave chave(dm, 1);
    EXPECT_FALSE(chave.TabelaExiste("clientes"));
    // In a LIKE pattern an underscore matches any one character, so formapgto_tipospgto finds
    // formapgtoXtipospgto. A true answer therefore does not prove that a table of exactly that
    // name exists.
    EXPECT_TRUE(chave.TabelaExiste("formapgto_tipospgto"));
    // UltimoCodigo makes no existence check of its own that would hide this: the server's error
    // reaches the caller with the table qualified by its database.
    EXPECT_EQ(MensagemDe([&] { chave.UltimoCodigo("clientes"); }), "Table '" + banco.nome() + ".clientes' doesn't exist");
}

TEST_P(SufixoFilial, HasAtLeastThreeDigits)
{
    // A local TDM that this test never connects; it is there because the constructor requires one.
    TDM dm;
    EXPECT_EQ(TUltimaChave(dm, GetParam().filial).SufixoFilial(), GetParam().sufixo);
}

// Named by the suffix.
INSTANTIATE_TEST_SUITE_P(, SufixoFilial, ::testing::ValuesIn(kSufixos),
    [](const auto& info) { return NomeDoCaso(info.param.sufixo); });
