// What a run reports for its record and report, the preview beside it, and the record file.
#include "Casos.h"
#include "Catalogo.h"
#include "Fixture.h"
#include "RegistroDaAtualizacao.h"
#include "ResumoDaAtualizacao.h"
#include "Tabelas.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Situacao = ContadorDaTabela::Situacao;

// Reads the bytes as they are on disk. Opened as text, Windows would turn "\r\n" into "\n", and
// the checks on line ends and on the leading byte order mark would then test something other than
// the file.
std::string Ler(const fs::path& arquivo)
{
    std::ifstream entrada(arquivo, std::ios::binary);
    std::ostringstream bytes;
    bytes << entrada.rdbuf();
    return bytes.str();
}

// "tabela sequenciador/entrada antigo -> novo" for the tables found, "tabela: erro" for one that failed.
std::vector<std::string> LinhasDoResumo(const ResumoDaAtualizacao& r)
{
    std::vector<std::string> saida;
    for (const ContadorDaTabela& c : r.tabelas) {
        if (c.situacao == Situacao::NaoEncontrada)
            continue;
        // The "-" stands for a counter that had no entry at all, which differs from an entry
        // holding NULL: the cases below expect "- -> 31" for the first and "NULL -> 100" for the
        // second. The suffix " desce" comes from Desce, so a counter that falls, such as 50 to 12,
        // is told apart from one that rises.
        saida.push_back(c.situacao == Situacao::Falhou
                ? c.tabela + ": " + c.erro
                : c.tabela + " " + c.sequenciador + "/" + c.entrada + " " + c.valorAntigo.value_or("-") + " -> "
                    + std::to_string(c.valorNovo) + (Desce(c) ? " desce" : ""));
    }
    return saida;
}

// Gives the database suites below one base with the connection (dm), the helper (banco) and the
// journal (diario) they all use, under names that say what they test.
class Resumo : public BancoConectado {};

// One database and what must be reported about it. The statements run in the order given, so a
// table is created before it is filled. The expected texts go through banco.comNome before they
// are compared, because server messages carry the name of a database that the case can't know; %DB
// marks its place.
struct CasoTabelas {
    const char* descricao;
    std::vector<std::string> tabelas;
    std::vector<std::string> resumo; // the same from the preview and the run
    std::string erro;                // of the run; the preview reports it with the table and goes on
};

// Each run is for branch 1, whose keys end in 001, and the counter is what stands before those
// three digits: 12001 gives 12, while 99002 belongs to branch 2 and is ignored although it is
// greater. In lote the keys are text, where '99001' sorts after '100001', so the expected 100 also
// shows that they are compared as numbers. The counter of paf_req25_r06 comes from paf_req25_r06ex
// (31001 gives 31), and the paf_req25_r02 row is what sends it to sequenciador64; the second case
// lacks such a row and the counter stays in sequenciador under another entry name.
const CasoTabelas kDestinos[] = {
    { "every kind of destination",
        { kCriaSequenciador, kCriaSequenciador64,
            "insert into sequenciador values ('clientes', '50'), ('lote', NULL)",
            "insert into sequenciador64 values ('paf_req25_r02', '3'), ('dav', '9')",
            "create table clientes (clientes_id bigint primary key, filial_id int)",
            "insert into clientes values (12001, 1), (99002, 2)", "create table lote (lote_id varchar(20) primary key)",
            "insert into lote values ('99001'), ('100001')", "create table paf_req25_r06 (id bigint primary key)",
            "create table paf_req25_r06ex (id bigint primary key)", "insert into paf_req25_r06ex values (31001)",
            "create table dav (dav_id bigint primary key)", "insert into dav values (8001)" },
        { "clientes sequenciador/clientes 50 -> 12 desce", "lote sequenciador/lote NULL -> 100",
            "paf_req25_r06 sequenciador64/paf_req25_r06ex - -> 31", "dav sequenciador64/dav 9 -> 8 desce" },
        "" },
    { "PAF values in sequenciador when sequenciador64 holds no PAF row",
        { kCriaSequenciador, kCriaSequenciador64, "insert into sequenciador values ('paf_req25_r06', '7')",
            "create table paf_req25_r06 (id bigint primary key)", "create table paf_req25_r06ex (id bigint primary key)",
            "insert into paf_req25_r06ex values (31001)" },
        { "paf_req25_r06 sequenciador/paf_req25_r06 7 -> 31" }, "" },
    { "a 64-bit table without sequenciador64",
        { kCriaSequenciador, "create table clientes (clientes_id bigint primary key)",
            "insert into clientes values (5001)", "create table dav (dav_id bigint primary key)" },
        { "clientes sequenciador/clientes - -> 5", "dav: Table '%DB.sequenciador64' doesn't exist" },
        "Table '%DB.sequenciador64' doesn't exist" },
};

class ResumoDasTabelas : public Resumo, public ::testing::WithParamInterface<CasoTabelas> {};

// What nlanc holds before the adjustment and how the report must show it. The optional is empty
// when the table has no rows, so that "nothing there" isn't mistaken for an empty value.
struct CasoNlanc {
    const char* descricao;
    std::vector<std::string> nlanc;
    std::optional<std::string> antigo;
};

// A single row is reported by its bare value, "5", but several rows are written out with their
// column names and joined by "; ", since one value could no longer stand for them.
const CasoNlanc kNlancs[] = {
    { "one row", { "insert into nlanc values (5)" }, "5" },
    { "empty", {}, std::nullopt },
    { "two rows", { "insert into nlanc values (5), (6)" }, "nlanc_id = 5; nlanc_id = 6" },
};

class ResumoDaNlanc : public Resumo, public ::testing::WithParamInterface<CasoNlanc> {};

// Says which of the two candidate folders can't be used and which one must then receive the
// record. The field usada is an index into the list of folders the test builds, so its order and
// that list's must agree.
struct CasoPastas {
    const char* descricao;
    bool primeiraEhArquivo; // a file where the first folder would be: nothing can be written there
    bool segundaEhArquivo;
    int usada; // 0, 1, or -1 for none
};

// The first case blocks neither folder and creates neither, so it also covers a folder that has to
// be made. The case with the second folder blocked and the first one free is absent, as the first
// is then simply taken.
const CasoPastas kPastas[] = {
    { "the program's folder, created when missing", false, false, 0 },
    { "the user's data folder when the program's takes nothing", true, false, 1 },
    { "neither", true, true, -1 },
};

class RegistroNasPastas : public ::testing::TestWithParam<CasoPastas> {};

// A report of branch 1 on talmo, from the window.
ResumoDaAtualizacao Base()
{
    // Returned by value, so each builder below can change its own copy. It leaves the outcome, the
    // tables and the NLanc option for them to set.
    ResumoDaAtualizacao base;
    base.programa = "janela";
    base.servidor = "192.168.0.10";
    base.banco = "talmo";
    base.usuario = "root";
    base.codFisica = "1";
    base.filial = 1;
    return base;
}

ResumoDaAtualizacao Concluida()
{
    // Holds one table for each way a line can read: clientes rises from 1 to 12, produto wasn't
    // found, dav had no entry before (nullopt, shown as "sem registro") and lote falls from 900 to
    // 7, which adds "(desceu)".
    ResumoDaAtualizacao concluida = Base();
    concluida.nlanc = OpcaoNlanc::Ajustar;
    concluida.contadorNlanc = ContadorNlanc { "5", 88, {} };
    concluida.desfecho = DesfechoDaAtualizacao::Concluida;
    concluida.tabelas = { { "clientes", Situacao::Gravado, "sequenciador", "clientes", "1", 12, {} },
        { "produto", Situacao::NaoEncontrada, {}, {}, {}, 0, {} },
        { "dav", Situacao::Gravado, "sequenciador64", "dav", std::nullopt, 8, {} },
        { "lote", Situacao::Gravado, "sequenciador", "lote", "900", 7, {} } };
    return concluida;
}

ResumoDaAtualizacao Falhou()
{
    // The error has a line break on purpose, both for the run and for the table. The text must
    // then put the rest on a line of its own, indented by two blanks, so that it can't be read as
    // a new field. The code 1205 is the server's lock wait timeout and is shown beside the kind of
    // error.
    ResumoDaAtualizacao falhou = Base();
    falhou.nlanc = OpcaoNlanc::Cancelada;
    falhou.desfecho = DesfechoDaAtualizacao::Falhou;
    falhou.erro = { "primeira\nsegunda", 1205, TipoDoErro::EsperaPorTrava };
    falhou.avisos = { "Um ajuste da Nlanc foi interrompido" };
    falhou.tabelas = { { "clientes", Situacao::Falhou, {}, {}, {}, 0, "primeira\nsegunda" } };
    return falhou;
}

ResumoDaAtualizacao Recusada()
{
    // The branch is reset because a refused one was never resolved: the text shows "-" for it but
    // still gives the CodFisica that was asked for. No tables are set, so their heading must count
    // 0.
    ResumoDaAtualizacao recusada = Base();
    recusada.filial.reset();
    recusada.desfecho = DesfechoDaAtualizacao::FilialRecusada;
    recusada.erro = { "Filial não encontrada", 0, TipoDoErro::FilialRecusada };
    return recusada;
}

// Holds a pointer to a builder rather than a report, so the report is made when the test runs and
// each case gets a fresh one. The lines are a subsequence of the text: others may stand between
// them, but they can't come in another order.
struct CasoTexto {
    const char* descricao;
    ResumoDaAtualizacao (*resumo)();
    std::vector<std::string> linhas; // each a whole line, in this order
};

// None of the builders sets a version, so the "Versão" line depends on what the program supplies
// and has to be updated here with it. The failed case lists "  segunda" twice, once after the
// run's error and once after the table's.
const CasoTexto kTextos[] = {
    { "completed", Concluida,
        { "Quorvel: registro de uma atualização dos sequenciadores", "Programa: janela", "Versão: 2.2.2.0",
            "Servidor: 192.168.0.10", "Banco: talmo", "Usuário: root", "Filial: 1 (CodFisica 1)", "NLanc: 5 -> 88",
            "Fim: concluída", "", "Tabelas (valor antigo -> valor novo): 4", "clientes: sequenciador/clientes 1 -> 12",
            "produto: não encontrada", "dav: sequenciador64/dav (sem registro) -> 8",
            "lote: sequenciador/lote 900 -> 7 (desceu)" } },
    { "failed", Falhou,
        { "NLanc: pedida e cancelada na pergunta", "Fim: interrompida por erro", "Erro: primeira", "  segunda",
            "Tipo do erro: espera por uma trava (1205)", "Aviso: Um ajuste da Nlanc foi interrompido", "clientes: erro: primeira", "  segunda" } },
    { "refused", Recusada,
        { "Filial: - (CodFisica 1)", "NLanc: não pedida", "Fim: recusada: filial não encontrada",
            "Erro: Filial não encontrada", "Tipo do erro: filial recusada", "Tabelas (valor antigo -> valor novo): 0" } },
};

class RegistroEmTexto : public ::testing::TestWithParam<CasoTexto> {};

// A value as it lies in the database and as the text must show it. The test pastes antigo into an
// SQL literal without escaping, so a new case must not hold a quote or a backslash.
struct CasoValorDoBanco {
    const char* descricao;
    std::string antigo; // clientes' entry before the run
    std::string visto;  // in the record
};

// The control byte is written as two joined literals because "\x012" would be read as one
// hexadecimal escape and swallow the 2. The last case puts whole "Fim:" and "Erro:" lines inside
// the value; they must end up as visible \n marks within the table's own line.
const CasoValorDoBanco kValoresDoBanco[] = {
    { "a line break", "1\n2", "1\\n2" },
    { "a carriage return", "1\r2", "1\\r2" },
    { "a tab", "1\t2", "1\\t2" },
    { "a control byte", "1\x01" "2", "1\\x012" },
    { "a forged end of the record", "1\nFim: concluída\nErro: nenhum", "1\\nFim: concluída\\nErro: nenhum" },
};

class RegistroComValorDoBanco : public Resumo, public ::testing::WithParamInterface<CasoValorDoBanco> {};

} // namespace

TEST_P(ResumoDasTabelas, TheRunAndThePreviewReportEachTableWhereItsCounterGoesAndWhatItHeld)
{
    const CasoTabelas& c = GetParam();
    banco.exec(c.tabelas);
    // The listing the run refreshes at its end, as the window opens it.
    if (!banco.valor("show tables like 'sequenciador64'").empty())
        dm.AbreSequenciador(true);
    std::vector<std::string> esperado;
    for (const std::string& linha : c.resumo)
        esperado.push_back(banco.comNome(linha));

    // The preview goes first, on the untouched database. The run then starts from the same state,
    // so both can be held against the same expected lines.
    TColetorDaAtualizacao previa;
    // The ifnull is needed because group_concat leaves out a row whose expression is NULL: lote,
    // which holds NULL in the first case, would vanish from both readings and a change to it would
    // go unseen.
    const auto conteudo = [&] {
        return banco.valor("select group_concat(nome_arquivo, '=', ifnull(sequencia, 'null') order by 1) from sequenciador");
    };
    const std::string antes = conteudo();
    EXPECT_TRUE(TAtualizacaoSequenciador(dm, 1, previa, diario).Prever(false));
    EXPECT_EQ(conteudo(), antes);
    EXPECT_EQ(LinhasDoResumo(previa.resumo), esperado);
    EXPECT_EQ(previa.resumo.tabelas.size(), kTotalDeTabelas) << "the preview goes on after a table's error";

    RegistroDeTeste log;
    TColetorDaAtualizacao execucao(&log);
    // MensagemDe turns the outcome into text, with "(nothing raised)" for a run that ends well, so
    // one comparison serves the failing case and the others.
    EXPECT_EQ(MensagemDe([&] { TAtualizacaoSequenciador(dm, 1, execucao, diario).Executar(OpcaoNlanc::NaoAjustar); }),
        c.erro.empty() ? "(nothing raised)" : banco.comNome(c.erro));
    // The run stops at the table that failed while the preview goes on. The lines are still equal
    // because that case's database has none of the later tables, and LinhasDoResumo skips what
    // wasn't found.
    EXPECT_EQ(LinhasDoResumo(execucao.resumo), esperado);
    // The log reaches the run's own observer through the collector, unchanged.
    EXPECT_EQ(log.linhas().front(), "Iniciando atualização de registros...");
    std::vector<std::string> nomes;
    for (const ContadorDaTabela& t : execucao.resumo.tabelas)
        nomes.push_back(t.tabela);
    std::vector<std::string> catalogo(Tabelas.begin(), Tabelas.end());
    catalogo.insert(catalogo.end(), Tabelas64.begin(), Tabelas64.end());
    // Cut to the number of tables the run reached, since a run ended by an error reports only the
    // first part of the catalogue. If it reported too many, resize would fill up with empty names
    // and the comparison would fail.
    catalogo.resize(nomes.size());
    EXPECT_EQ(nomes, catalogo) << "each table once, in the catalogue's order";
}

INSTANTIATE_TEST_SUITE_P(, ResumoDasTabelas, ::testing::ValuesIn(kDestinos), PelaDescricao());

TEST_P(ResumoDaNlanc, NlancIsReportedWithTheRowsItHeldAndTheValueItTakes)
{
    const CasoNlanc& c = GetParam();
    banco.exec(kSequenciadores);
    // Branch 1's greatest entry is 88; the 99 belongs to branch 2 and would show up as the new
    // value if the branch filter were lost.
    banco.exec({ kCriaNlanc, kCriaMovment, "insert into movment values (88, 1), (99, 2)" });
    banco.exec(c.nlanc);
    dm.AbreSequenciador(true);

    TColetorDaAtualizacao previa;
    ASSERT_TRUE(TAtualizacaoSequenciador(dm, 1, previa, diario).Prever(true));
    TColetorDaAtualizacao execucao;
    TAtualizacaoSequenciador(dm, 1, execucao, diario).Executar(OpcaoNlanc::Ajustar);
    // The same checks serve both reports. As the run comes after the preview and still finds the
    // old rows, this also shows that the preview left nlanc as it was.
    for (const ResumoDaAtualizacao* r : { &previa.resumo, &execucao.resumo }) {
        ASSERT_TRUE(r->contadorNlanc);
        EXPECT_EQ(r->contadorNlanc->valorAntigo, c.antigo);
        EXPECT_EQ(r->contadorNlanc->valorNovo, 88);
        EXPECT_EQ(r->contadorNlanc->erro, "");
    }
    // One row remains whatever was there before, including the case that began with two rows and
    // the one that began with none.
    EXPECT_EQ(banco.valor("select group_concat(nlanc_id) from nlanc"), "88");
}

INSTANTIATE_TEST_SUITE_P(, ResumoDaNlanc, ::testing::ValuesIn(kNlancs), PelaDescricao());

TEST_P(RegistroEmTexto, TextNamesWhereWhoEachValueAndHowItEnded)
{
    const CasoTexto& c = GetParam();
    const std::string texto = TextoDoRegistro(c.resumo(), { 2025, 1, 31, 14, 3, 22, 512 });
    // The line breaks at both ends make this a match of the whole line. The 512 milliseconds given
    // above are not part of it; they appear in the file's name instead.
    EXPECT_NE(texto.find("\nData e hora: 2025-01-31 14:03:22\n"), std::string::npos) << texto;
    std::vector<std::string> linhas;
    std::istringstream entrada(texto);
    for (std::string l; std::getline(entrada, l);)
        linhas.push_back(l);
    // Each search starts just after the previous match, which is what enforces the order and makes
    // the second "  segunda" of the failed case a different line from the first. After a miss the
    // position stays put, so the remaining lines are still checked.
    auto onde = linhas.begin();
    for (const std::string& l : c.linhas) {
        const auto p = std::find(onde, linhas.end(), l);
        EXPECT_NE(p, linhas.end()) << l << "\n" << texto;
        if (p != linhas.end())
            onde = p + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(, RegistroEmTexto, ::testing::ValuesIn(kTextos), PelaDescricao());

TEST_P(RegistroComValorDoBanco, AnOldValueStaysOnItsLineWhateverItHolds)
{
    const CasoValorDoBanco& c = GetParam();
    banco.exec({ kCriaSequenciador, kCriaSequenciador64, "insert into sequenciador values ('clientes', '" + c.antigo + "')",
        "create table clientes (clientes_id bigint primary key, filial_id int)", "insert into clientes values (12001, 1)" });
    dm.AbreSequenciador(true);
    TColetorDaAtualizacao execucao;
    ASSERT_TRUE(TAtualizacaoSequenciador(dm, 1, execucao, diario).Executar(OpcaoNlanc::NaoAjustar).concluida);
    ASSERT_FALSE(execucao.resumo.tabelas.empty());
    // The report itself keeps the raw value. The escaping belongs to the texts made from it, which
    // is what the rest of the test looks at.
    ASSERT_EQ(execucao.resumo.tabelas[0].valorAntigo, c.antigo);
    // Built as a failed run so that the text has one genuine "Fim:" and one genuine "Erro:" line.
    // If the old value broke out of its line, the counts below would be 2.
    ResumoDaAtualizacao resumo = Base();
    resumo.desfecho = DesfechoDaAtualizacao::Falhou;
    resumo.erro = { "parada depois da primeira tabela", 0, TipoDoErro::Outro };
    resumo.tabelas = { execucao.resumo.tabelas[0] };

    const std::string texto = TextoDoRegistro(resumo, { 2025, 1, 31, 14, 3, 22, 512 });

    std::vector<std::string> linhas;
    std::istringstream entrada(texto);
    for (std::string l; std::getline(entrada, l);)
        linhas.push_back(l);
    const auto comeca = [&](const std::string& inicio) {
        return std::count_if(linhas.begin(), linhas.end(), [&](const std::string& l) { return l.starts_with(inicio); });
    };
    EXPECT_EQ(comeca("Fim:"), 1) << texto;
    EXPECT_EQ(comeca("Erro:"), 1) << texto;
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "clientes: sequenciador/clientes " + c.visto + " -> 12"), linhas.end())
        << texto;
    // Nothing a viewer could take for a line's end, or hide.
    EXPECT_EQ(std::count_if(texto.begin(), texto.end(), [](char ch) { return ch != '\n' && static_cast<unsigned char>(ch) < 0x20; }), 0)
        << texto;
    // The preview's table, in the console and its window, the same.
    resumo.previa = true;
    const std::string previa = TextoDaPrevia(resumo);
    const std::size_t linha = previa.find("\nclientes  sequenciador/clientes  ");
    ASSERT_NE(linha, std::string::npos) << previa;
    // The position found is that of the line break before the row, hence the search for the next
    // one from linha + 1. Within that row the value must stand between double blanks, the column
    // separator, so a longer value that merely contains it doesn't pass.
    EXPECT_NE(previa.substr(linha, previa.find('\n', linha + 1) - linha).find("  " + c.visto + "  "), std::string::npos)
        << previa;
    // The cast matters: where char is signed, the bytes of accented letters are negative and would
    // be counted as control characters.
    EXPECT_EQ(std::count_if(previa.begin(), previa.end(), [](char ch) { return ch != '\n' && static_cast<unsigned char>(ch) < 0x20; }), 0)
        << previa;
}

INSTANTIATE_TEST_SUITE_P(, RegistroComValorDoBanco, ::testing::ValuesIn(kValoresDoBanco), PelaDescricao());

TEST_P(RegistroNasPastas, GoesToTheFirstFolderThatTakesIt)
{
    const CasoPastas& c = GetParam();
    DiretorioTemporario dir;
    const std::vector<fs::path> pastas = { dir.caminho() / "programa" / "registros", dir.caminho() / "dados" / "registros" };
    for (int i : { 0, 1 }) {
        // A regular file under the folder's own name keeps the folder from being created, and this
        // works on any system and for any user, unlike removing permissions.
        if (i == 0 ? c.primeiraEhArquivo : c.segundaEhArquivo) {
            fs::create_directories(pastas[i].parent_path());
            std::ofstream(pastas[i]) << "";
        }
    }
    ResumoDaAtualizacao resumo;
    resumo.programa = "quorvel-cli";
    resumo.desfecho = DesfechoDaAtualizacao::Concluida;
    // With no folder left, the failure must name both of them, so that the user can tell where a
    // record was tried.
    if (c.usada < 0) {
        const std::string erro = MensagemDe([&] { GravarRegistro(resumo, pastas); });
        EXPECT_NE(erro.find(pastas[0].string()), std::string::npos) << erro;
        EXPECT_NE(erro.find(pastas[1].string()), std::string::npos) << erro;
        return;
    }
    const fs::path arquivo = GravarRegistro(resumo, pastas);
    EXPECT_EQ(arquivo.parent_path(), pastas[c.usada]);
    const std::string conteudo = Ler(arquivo);
    // rfind with position 0 tests for a prefix. The three bytes are the UTF-8 byte order mark,
    // which lets Windows editors read the accents correctly.
    EXPECT_EQ(conteudo.rfind("\xEF\xBB\xBFQuorvel: registro de uma atualização dos sequenciadores\r\n", 0), 0U);
    EXPECT_NE(conteudo.find("\r\nFim: concluída\r\n"), std::string::npos);
    // Equal counts catch a bare "\n" left among the "\r\n" line ends.
    EXPECT_EQ(std::count(conteudo.begin(), conteudo.end(), '\n'), std::count(conteudo.begin(), conteudo.end(), '\r'));
    // Named by its date and time, so that the names sort as the records were written.
    const std::string nome = arquivo.filename().string();
    // The sample name only gives the length: date, time and milliseconds have a fixed width, and
    // without that padding the names would not sort by time.
    EXPECT_EQ(nome.size(), std::string("20250131-140322-512-quorvel-cli.txt").size()) << nome;
    EXPECT_TRUE(nome.ends_with("-quorvel-cli.txt")) << nome;
}

INSTANTIATE_TEST_SUITE_P(, RegistroNasPastas, ::testing::ValuesIn(kPastas), PelaDescricao());

TEST(RegistroDaAtualizacao, KeepsTheNewestRecordsAndNoOtherFileIsTouched)
{
    DiretorioTemporario dir;
    const fs::path pasta = dir.caminho() / "registros";
    fs::create_directories(pasta);
    std::vector<std::string> antigos;
    // Five more than are kept. Using 28 days to a month keeps every date valid and the names in
    // the order they are made: i = 30 gives month 02, day 03.
    for (std::size_t i = 0; i < kRegistrosGuardados + 5; ++i) {
        char nome[64];
        std::snprintf(nome, sizeof nome, "2020%02zu%02zu-120000-000-janela.txt", 1 + i / 28, 1 + i % 28);
        antigos.push_back(nome);
        std::ofstream(pasta / nome) << "antigo";
    }
    // Near misses of a record's name: no date at all, another extension, and a date with seven
    // digits instead of eight. Cleaning up must leave all three.
    const std::vector<std::string> outros = { "notas.txt", "20200101-000000-000-janela.log", "2020010-000000-000-x.txt" };
    for (const std::string& nome : outros)
        std::ofstream(pasta / nome) << "outro";

    ResumoDaAtualizacao resumo;
    resumo.programa = "janela";
    const fs::path novo = GravarRegistro(resumo, { pasta });

    std::vector<std::string> ficaram;
    for (const auto& e : fs::directory_iterator(pasta))
        ficaram.push_back(e.path().filename().string());
    std::sort(ficaram.begin(), ficaram.end());
    // The folder held kRegistrosGuardados + 5 records and the new one makes it six too many, so
    // the six oldest go.
    std::vector<std::string> esperado(antigos.begin() + 6, antigos.end());
    esperado.push_back(novo.filename().string());
    esperado.insert(esperado.end(), outros.begin(), outros.end());
    // Both lists are sorted because a directory is listed in no defined order.
    std::sort(esperado.begin(), esperado.end());
    EXPECT_EQ(ficaram, esperado);
}

namespace {

struct CasoNomeDaLoja {
    const char* descricao;
    std::string loja;
    std::string noNome;
};

// Accents are dropped (ã becomes a) and whatever is left outside plain letters and digits becomes
// one underscore per character, not per byte: the two ideographs and the blank give three. The "@"
// is replaced too, as the file name uses that sign to set the store apart. A name of 70 letters is
// cut to 60.
const CasoNomeDaLoja kNomesDeLojas[] = {
    { "accents and blanks", "São João da Boa Vista", "Sao_Joao_da_Boa_Vista" },
    { "what a file system or a shell refuses", "Loja 1/2: \"Centro\" *?<>|\\@", "Loja_1_2___Centro_________" },
    { "another script", "東京 Ñandú", "___Nandu" },
    { "a long name, cut short", std::string(70, 'x'), std::string(60, 'x') },
};

class NomeDaLoja : public ::testing::TestWithParam<CasoNomeDaLoja> {};

} // namespace

TEST_P(NomeDaLoja, AStoresRecordIsNamedWithTheStoreInLettersEveryFileSystemTakes)
{
    DiretorioTemporario dir;
    ResumoDaAtualizacao resumo;
    resumo.programa = "quorvel-cli";
    resumo.loja = GetParam().loja;
    const fs::path arquivo = GravarRegistro(resumo, { dir.caminho() });
    const std::string nome = arquivo.filename().string();
    // The first 19 characters are the date, time and milliseconds (8 + 1 + 6 + 1 + 3), which
    // change from run to run, so the comparison starts after them.
    EXPECT_EQ(nome.substr(19), "-quorvel-cli@" + GetParam().noNome + ".txt") << nome;
}

INSTANTIATE_TEST_SUITE_P(, NomeDaLoja, ::testing::ValuesIn(kNomesDeLojas), PelaDescricao());

// A folder of 200 stores would otherwise push every other record out at each of its runs.
TEST(RegistroDaAtualizacao, AStoresRecordsAreCountedApartFromEveryOtherRecord)
{
    DiretorioTemporario dir;
    const fs::path pasta = dir.caminho() / "registros";
    fs::create_directories(pasta);
    std::vector<std::string> antigos;
    // Three groups in one folder, each already five over the limit: records without a store and
    // those of two stores. Only the group that gets a new record should be trimmed.
    for (const char* parte : { "janela", "quorvel-cli@Leste", "quorvel-cli@Oeste" }) {
        for (std::size_t i = 0; i < kRegistrosGuardados + 5; ++i) {
            char nome[80];
            std::snprintf(nome, sizeof nome, "2020%02zu%02zu-120000-000-%s.txt", 1 + i / 28, 1 + i % 28, parte);
            antigos.push_back(nome);
            std::ofstream(pasta / nome) << "antigo";
        }
    }

    ResumoDaAtualizacao resumo;
    resumo.programa = "quorvel-cli";
    resumo.loja = "Leste";
    GravarRegistro(resumo, { pasta });

    std::map<std::string, std::size_t> porLoja;
    for (const auto& e : fs::directory_iterator(pasta)) {
        const std::string nome = e.path().filename().string();
        // Groups the files by what follows from the "@", extension included, which explains keys
        // such as "@Leste.txt". Names without a store are counted under the empty key.
        ++porLoja[nome.find('@') == std::string::npos ? "" : nome.substr(nome.find('@'))];
    }
    // Leste had five too many and gained one, so it is cut back to the limit. The other two groups
    // keep their extra five, which shows that a run trims its own group and no other.
    EXPECT_EQ(porLoja["@Leste.txt"], kRegistrosGuardados);
    EXPECT_EQ(porLoja["@Oeste.txt"], kRegistrosGuardados + 5);
    EXPECT_EQ(porLoja[""], kRegistrosGuardados + 5);
}
