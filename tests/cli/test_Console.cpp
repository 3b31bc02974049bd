// quorvel-cli run as a technician's script runs it: its log, its exit status, its JSON report,
// the preview that writes nothing, Ctrl+C, and the record each run leaves.
#include "Catalogo.h"
#include "Casos.h"
#include "Console.h"
#include "Espera.h"
#include "Json.h"
#include "TravaDaAtualizacao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <thread>

namespace {

namespace fs = std::filesystem;

// What a run over kBancoDeExemplo must do to one catalogue table: the counter table and the entry
// it uses there, the value before and the value after.
struct Esperado {
    const char* sequenciador;
    const char* entrada;
    // Kept as text. nullopt means that the counter had no row at all, which the JSON report gives
    // as null and the record as "(sem registro)".
    std::optional<std::string> antigo;
    long long novo;
};
// Keyed by catalogue name, which may differ from the entry: paf_req25_r06 is counted under
// paf_req25_r06ex. The tests expect a catalogue name absent from this map to be reported as not
// found, so a table added to the example database needs a line here too. dependentes is the one
// value that goes down, from 900 to 7.
const std::map<std::string, Esperado> kValores = {
    { "clientes", { "sequenciador", "clientes", "1", 12 } },
    { "dependentes", { "sequenciador", "dependentes", "900", 7 } },
    { "lote", { "sequenciador", "lote", std::nullopt, 100 } },
    { "paf_req25_r06", { "sequenciador64", "paf_req25_r06ex", std::nullopt, 31 } },
    { "dav", { "sequenciador64", "dav", "2", 8 } },
};

// The order is part of the contract: the tests take it as the order in which the run handles and
// reports its tables, and the JSON test pairs entries with names by position.
std::vector<std::string> Catalogo()
{
    std::vector<std::string> nomes(Tabelas.begin(), Tabelas.end());
    nomes.insert(nomes.end(), Tabelas64.begin(), Tabelas64.end());
    return nomes;
}

std::string Maiusculas(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can be.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The line of a text that begins with the given words.
std::string LinhaQueComeca(const std::string& texto, const std::string& comeco)
{
    // The search includes the line break before the words, so the very first line of the text is
    // never matched. A miss returns a readable phrase, which then appears in the failing
    // expectation.
    const auto p = texto.find("\n" + comeco);
    if (p == std::string::npos)
        return "(no line begins with " + comeco + ")";
    // p is the break before the line, so the line starts at p + 1 and its length is the next break
    // minus p minus 1. For a last line without a break, find gives npos, the length becomes huge
    // and substr stops at the end of the text.
    return texto.substr(p + 1, texto.find('\n', p + 1) - p - 1);
}

// No change to the database, the settings or the branch.
void Nada(BancoDeTeste&, ConnectionSettings&, std::string&) {}

// inicio is what the log prints before the part common to both cases, and nlanc is the whole
// content of the nlanc table after the run.
struct CasoSaida {
    const char* descricao;
    std::vector<std::string> argumentos;
    std::string inicio;
    std::string nlanc;
};

const CasoSaida kComESemNlanc[] = {
    { "without NLanc", {}, "", "5" },
    { "with --nlanc, adjusted without a question", { "--nlanc" }, "Alteração de Nlanc concluída.\n\n", "88" },
};

class ConsoleSaida : public ::testing::TestWithParam<CasoSaida> {};

struct CasoCodigo {
    const char* descricao;
    std::vector<std::string> argumentos;
    // Runs before the settings file is written, so changes to the settings or the branch reach the
    // program through that file, and changes to the database are in place when it starts.
    std::function<void(BancoDeTeste&, ConnectionSettings&, std::string& filial)> preparar;
    int codigo;
    std::string mensagem; // in the standard error ("%DB" for the database)
    const char* fim;      // the record's "Fim:" line; nullptr for no record
    // Separate from the status, since a run that ends with 5 may already have written the counters
    // of the tables before the failing one.
    bool grava;           // the counters change
};

// Covers statuses 0, 2, 3, 4 and 5; 130 needs a signal and is tested by ConsoleCtrlC. Bad
// arguments and previews leave no record, even when the preview fails, while a run refused for its
// branch or its login still leaves one.
const CasoCodigo kDesfechos[] = {
    { "completed", {}, Nada, 0, "quorvel-cli: registro em ", "Fim: concluída", true },
    { "an unknown option", { "--rapida" }, Nada, 2, "quorvel-cli: opção desconhecida: --rapida", nullptr, false },
    { "--ini without its file", { "--ini" }, Nada, 2, "--ini pede o caminho de um arquivo", nullptr, false },
    { "a stray word", { "agora" }, Nada, 2, "argumento inesperado: agora", nullptr, false },
    { "an unknown branch", {}, [](BancoDeTeste&, ConnectionSettings&, std::string& f) { f = "7"; }, 3,
        "quorvel-cli: Filial não encontrada. Verifique a chave CodFisica do arquivo sistema_vora.ini.\n",
        "Fim: recusada: filial não encontrada", false },
    { "a branch code that is not a whole number", {}, [](BancoDeTeste&, ConnectionSettings&, std::string& f) { f = "1x"; },
        3, "Filial não encontrada", "Fim: recusada: filial não encontrada", false },
    { "a refused login", {}, [](BancoDeTeste&, ConnectionSettings& s, std::string&) { s.password = "errada"; }, 4,
        "Access denied for user", "Fim: sem conexão com o servidor", false },
    { "an unknown database", {}, [](BancoDeTeste&, ConnectionSettings& s, std::string&) { s.database += "_nao"; }, 4,
        "Unknown database '%DB_nao'", "Fim: sem conexão com o servidor", false },
    { "another run holds the update lock", {},
        [](BancoDeTeste& b, ConnectionSettings&, std::string&) {
            // A named lock belongs to the session that took it, so it stays held while the child
            // runs. The prefix has 8 characters and the database name is cut to 56, which together
            // reach the server's limit of 64 for a lock name. The timeout of 0 means no waiting
            // here.
            b.query("select get_lock(concat(\"quorvel.\", left(database(), 56)), 0)");
        },
        5, std::string("quorvel-cli: ") + kOutraAtualizacaoEmAndamento + ".\n", "Fim: interrompida por erro", false },
    { "a table the run cannot read", {},
        [](BancoDeTeste& b, ConnectionSettings&, std::string&) { b.exec({ "drop table paf_req25_r06ex" }); }, 5,
        "quorvel-cli: Table '%DB.paf_req25_r06ex' doesn't exist.\n", "Fim: interrompida por erro", true },
    { "a preview with a table the run cannot read", { "--previa" },
        [](BancoDeTeste& b, ConnectionSettings&, std::string&) { b.exec({ "drop table paf_req25_r06ex" }); }, 5, "",
        nullptr, false },
    { "a preview", { "--previa" }, Nada, 0, "", nullptr, false },
};

class ConsoleCodigo : public ::testing::TestWithParam<CasoCodigo> {};

struct CasoJson {
    // More than a label here: the test expects a preview exactly when this text contains
    // "preview", so a case has to be worded accordingly.
    const char* descricao;
    std::vector<std::string> argumentos;
    std::vector<std::string> preparo;
    int codigo;
    const char* desfecho;
    const char* situacao; // of each table found
    const char* nlanc;    // the nlanc object's situacao, or nullptr for null
};

// The dropped table in the last case is one that kValores knows, and the test names it literally
// when it checks where the run stopped. Dropping another table here would need that check changed
// too.
const CasoJson kRelatorios[] = {
    { "a run with NLanc", { "--json", "--nlanc" }, {}, 0, "concluida", "gravada", "ajustada" },
    { "a preview with NLanc", { "--json", "--previa", "--nlanc" }, {}, 0, "concluida", "prevista", "prevista" },
    { "a run stopped by a table", { "--json" }, { "drop table paf_req25_r06ex" }, 5, "erro", "gravada", nullptr },
};

class ConsoleJson : public ::testing::TestWithParam<CasoJson> {};

// travada decides where the run is caught: it blocks on that table until the signal arrives, and
// clientes tells whether the run had already passed that counter.
struct CasoCtrlC {
    const char* descricao;
    std::vector<std::string> argumentos;
    const char* travada; // held by another session, so that the run waits on it
    std::string clientes; // what clientes' counter holds after
};

const CasoCtrlC kEsperas[] = {
    // dependentes comes after clientes, which is written by then.
    { "in the tables", {}, "dependentes", "12" },
    // The NLanc adjustment waits on movment before anything is changed.
    { "in the NLanc reading", { "--nlanc" }, "movment", "1" },
};

class ConsoleCtrlC : public ::testing::TestWithParam<CasoCtrlC> {};

struct CasoRegistro {
    const char* descricao;
    // When false, the account is created with a different password from the one in the settings
    // file, so the login is refused with that password in play.
    bool contaComEssaSenha;
    std::vector<std::string> linhas; // in the record, in this order
};

// Each text is matched as the beginning of a line, which is why the access error can stop at the @
// and leave out the host. The count of 79 takes in the tables not found, since the example
// database gives values for just five; the refused login reaches no table and so counts 0.
const CasoRegistro kRegistros[] = {
    { "a run", true,
        { "Programa: quorvel-cli", "Versão: 2.2.2.0", "Servidor: 127.0.0.1", "Banco: %DB", "Usuário: %U",
            "Filial: 1 (CodFisica 1)", "NLanc: 5 -> 88", "Fim: concluída",
            "Tabelas (valor antigo -> valor novo): 79", "clientes: sequenciador/clientes 1 -> 12",
            "dependentes: sequenciador/dependentes 900 -> 7 (desceu)", "produto: não encontrada",
            "lote: sequenciador/lote (sem registro) -> 100",
            "paf_req25_r06: sequenciador64/paf_req25_r06ex (sem registro) -> 31", "dav: sequenciador64/dav 2 -> 8" } },
    { "a refused login", false,
        { "Programa: quorvel-cli", "Banco: %DB", "Usuário: %U", "Filial: - (CodFisica 1)", "NLanc: pedida, não ajustada",
            "Fim: sem conexão com o servidor", "Erro: Access denied for user '%U'@",
            "Tabelas (valor antigo -> valor novo): 0" } },
};

class ConsoleRegistro : public ::testing::TestWithParam<CasoRegistro> {};

} // namespace

TEST_P(ConsoleSaida, PrintsTheWindowsLogLinesThenTheTablesNotFound)
{
    const CasoSaida& c = GetParam();
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    ConsoleDeTeste console(banco);

    const Saida s = console.Rodar(c.argumentos);

    std::string esperado = c.inicio + "Iniciando atualização de registros...\n\n";
    std::string naoEncontradas;
    // Rebuilds the log in catalogue order. A table with a value adds its two lines and a blank
    // one, for instance CLIENTES with 12; the others are gathered aside because the program lists
    // them together after the closing line.
    for (const std::string& nome : Catalogo()) {
        if (const auto v = kValores.find(nome); v != kValores.end())
            esperado += "Tabela atualizada: " + Maiusculas(nome) + "\nValor atualizado: " + std::to_string(v->second.novo) + "\n\n";
        else
            naoEncontradas += nome + "\n";
    }
    esperado += "Atualização concluída.\nTabelas não encontradas:\n" + naoEncontradas;
    EXPECT_EQ(s.codigo, 0) << s.erros;
    // The whole output is compared, so an extra, missing or reordered line fails.
    EXPECT_EQ(s.saida, esperado);
    EXPECT_EQ(banco.valor("select sequencia from sequenciador where nome_arquivo = 'dependentes'"), "7");
    EXPECT_EQ(banco.valor("select sequencia from sequenciador64 where nome_arquivo = 'paf_req25_r06ex'"), "31");
    // group_concat joins all rows with commas, so "88" also shows that exactly one row is left.
    EXPECT_EQ(banco.valor("select group_concat(nlanc_id) from nlanc"), c.nlanc);
}

INSTANTIATE_TEST_SUITE_P(, ConsoleSaida, ::testing::ValuesIn(kComESemNlanc), PelaDescricao());

TEST_P(ConsoleCodigo, ExitStatusTellsHowTheRunEnded)
{
    const CasoCodigo& c = GetParam();
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    ConnectionSettings s = banco.settings();
    std::string filial = "1";
    // Has to come before the file is written and before the counters are read into antes;
    // otherwise the program would not see the changed settings, and the comparison would take in
    // the preparation.
    c.preparar(banco, s, filial);
    ConsoleDeTeste console(banco);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // child starts.
    std::ofstream(console.ini, std::ios::binary | std::ios::trunc) << ArquivoIni(s, s.password, filial);
    const auto antes = ConteudoDosContadores(banco);

    const Saida r = console.Rodar(c.argumentos);

    EXPECT_EQ(r.codigo, c.codigo) << r.erros;
    EXPECT_TRUE(Contem(r.erros, banco.comNome(c.mensagem))) << r.erros;
    EXPECT_EQ(ConteudoDosContadores(banco) != antes, c.grava);
    const auto registros = console.Registros();
    if (c.fim == nullptr) {
        EXPECT_TRUE(registros.empty());
    } else {
        ASSERT_EQ(registros.size(), 1U);
        // The line end is part of what is searched, so a longer outcome that merely begins with
        // the same words does not pass.
        EXPECT_TRUE(Contem(LerArquivo(registros[0]), std::string(c.fim) + "\r\n")) << LerArquivo(registros[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(, ConsoleCodigo, ::testing::ValuesIn(kDesfechos), PelaDescricao());

TEST(Console, HelpAndVersionNameTheExitCodes)
{
    BancoDeTeste banco;
    ConsoleDeTeste console(banco);
    const Saida ajuda = console.Rodar({ "--help" });
    EXPECT_EQ(ajuda.codigo, 0);
    for (const char* linha : { "  0    concluída", "  2    argumentos inválidos", "  3    filial não encontrada",
             "  4    sem conexão", "  5    parada por um erro", "  130  parada por Ctrl+C" })
        EXPECT_TRUE(Contem(ajuda.saida, linha)) << linha;
    const Saida versao = console.Rodar({ "--versao" });
    EXPECT_EQ(versao.codigo, 0);
    EXPECT_EQ(versao.saida, "quorvel-cli 2.2.2.0\n");
}

TEST(Console, ABadOptionGivesItsReasonAndPointsToHelpNotTheWholeUsage)
{
    BancoDeTeste banco;
    ConsoleDeTeste console(banco);
    const std::pair<std::vector<std::string>, std::string> casos[] = {
        { { "--nlanc", "--xyz" }, "opção desconhecida: --xyz" },
        { { "extra" }, "argumento inesperado: extra" },
        { { "--ini" }, "--ini pede o caminho de um arquivo" },
    };
    for (const auto& [argumentos, motivo] : casos) {
        SCOPED_TRACE(motivo);
        const Saida r = console.Rodar(argumentos);
        EXPECT_EQ(r.codigo, 2);
        // Compared in full, so that printing the usage after the reason would fail.
        EXPECT_EQ(r.erros, "quorvel-cli: " + motivo + "\nUse quorvel-cli --help para ver as opções.\n");
        EXPECT_EQ(r.saida, "");
    }
    // The arguments are refused before any connection is made, so no session ever reaches the
    // database.
    EXPECT_TRUE(SessoesDoBanco(banco).empty());
}

TEST(Console, HelpNamesEverySpellingItAccepts)
{
    BancoDeTeste banco;
    ConsoleDeTeste console(banco);
    const std::string ajuda = console.Rodar({ "--help" }).saida;
    // The leading blanks and the blank or line break after each option tie the match to its entry
    // in the list; a mention inside a sentence would not count.
    for (const char* opcao : { "  --ini ARQUIVO ", "  --lojas PASTA ", "  --paralelo N ", "  --nlanc ", "  --previa ",
             "  --json ", "  --rapido ", "  --sem-descer ", "  -h, --help ", "  --versao, --version\n" })
        EXPECT_TRUE(Contem(ajuda, opcao)) << opcao;
    const Saida h = console.Rodar({ "-h" });
    EXPECT_EQ(h.codigo, 0);
    EXPECT_EQ(h.saida, ajuda);
    const Saida version = console.Rodar({ "--version" });
    EXPECT_EQ(version.codigo, 0);
    EXPECT_EQ(version.saida, "quorvel-cli 2.2.2.0\n");
}

TEST_P(ConsoleJson, JsonReportSaysWhatEachTableCameTo)
{
    const CasoJson& c = GetParam();
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    banco.exec(c.preparo);
    ConsoleDeTeste console(banco);

    const Saida r = console.Rodar(c.argumentos);
    // ASSERT, because the parsing and the per-table checks below assume a report of the expected
    // kind.
    ASSERT_EQ(r.codigo, c.codigo) << r.erros;
    // A standard parser reads it too.
    const fs::path arquivo = console.dir.escrever("relatorio.json", r.saida);
    // json.load raises on malformed text, which ends python with a status other than 0. The path
    // travels as an argument, so it needs no quoting inside the script.
    EXPECT_EQ(Rodar("/usr/bin/python3", { "-c", "import json,sys; json.load(open(sys.argv[1], encoding='utf-8'))",
                                            arquivo.string() })
                  .codigo,
        0);
    const Json j = Json::Ler(r.saida);

    EXPECT_EQ(j["programa"].texto, "quorvel-cli");
    EXPECT_EQ(j["versao"].texto, "2.2.2.0");
    EXPECT_EQ(j["banco"].texto, banco.nome());
    EXPECT_EQ(j["usuario"].texto, banco.settings().user);
    // codfisica is compared as the text from the settings file, filial as the number of the branch
    // found.
    EXPECT_EQ(j["codfisica"].texto, "1");
    EXPECT_EQ(j["filial"].inteiro(), 1);
    EXPECT_EQ(j["desfecho"].texto, c.desfecho);
    EXPECT_EQ(j["codigo_de_saida"].inteiro(), c.codigo);
    EXPECT_EQ(j["previa"].logico, Contem(c.descricao, "preview"));
    // The settings file read, and how long the run took, in seconds to the millisecond.
    EXPECT_TRUE(fs::equivalent(fs::path(j["arquivo"].texto), console.ini)) << j["arquivo"].texto;
    ASSERT_EQ(j["duracao_s"].tipo, Json::Tipo::Numero);
    EXPECT_TRUE(std::regex_match(j["duracao_s"].texto, std::regex("[0-9]+(\\.[0-9]{1,3})?"))) << j["duracao_s"].texto;
    if (c.nlanc == nullptr) {
        EXPECT_TRUE(j["nlanc"].nulo());
    } else {
        EXPECT_EQ(j["nlanc"]["situacao"].texto, c.nlanc);
        EXPECT_EQ(j["nlanc"]["valor_antigo"].texto, "5");
        EXPECT_EQ(j["nlanc"]["valor_novo"].inteiro(), 88);
    }

    // The log went to the standard error, as the window's memo would show it.
    EXPECT_EQ(Contem(r.erros, "Tabela atualizada: CLIENTES\nValor atualizado: 12\n"), !j["previa"].logico);
    const std::vector<std::string> catalogo = Catalogo();
    const auto& tabelas = j["tabelas"].lista;
    // Guards the loop below, which indexes the catalogue with the report's positions.
    ASSERT_LE(tabelas.size(), catalogo.size());
    std::vector<std::string> naoEncontradas;
    for (std::size_t i = 0; i < tabelas.size(); ++i) {
        const Json& t = tabelas[i];
        SCOPED_TRACE(catalogo[i]);
        EXPECT_EQ(t["tabela"].texto, catalogo[i]);
        const auto v = kValores.find(catalogo[i]);
        // Tested before the lookup result is used: this table is in kValores, so the last branch
        // would otherwise demand a written value from the table that stopped the run.
        if (catalogo[i] == "paf_req25_r06" && c.codigo != 0) {
            EXPECT_EQ(t["situacao"].texto, "erro");
            EXPECT_EQ(t["erro"].texto, "Table '" + banco.nome() + ".paf_req25_r06ex' doesn't exist");
            EXPECT_EQ(i + 1, tabelas.size()) << "the run's first error ends it";
        } else if (v == kValores.end()) {
            EXPECT_EQ(t["situacao"].texto, "nao_encontrada");
            EXPECT_TRUE(t["valor_novo"].nulo());
            naoEncontradas.push_back(catalogo[i]);
        } else {
            EXPECT_EQ(t["situacao"].texto, c.situacao);
            EXPECT_EQ(t["sequenciador"].texto, v->second.sequenciador);
            EXPECT_EQ(t["entrada"].texto, v->second.entrada);
            // Both sides are true when there was no row. For lote, antigo is nullopt, so
            // valor_antigo must be null and its text empty; for clientes it must be present and
            // read "1".
            EXPECT_EQ(t["valor_antigo"].nulo(), !v->second.antigo);
            EXPECT_EQ(t["valor_antigo"].texto, v->second.antigo.value_or(""));
            EXPECT_EQ(t["valor_novo"].inteiro(), v->second.novo);
            EXPECT_EQ(t["desce"].logico, catalogo[i] == "dependentes");
            EXPECT_TRUE(t["erro"].nulo());
        }
    }
    // Finds the last table the report should hold: the final one of the catalogue after a complete
    // run, or the one that failed. The distance from the beginning counts from zero, hence the +
    // 1: a table at index 4 means five entries.
    const auto ate = std::find(catalogo.begin(), catalogo.end(), c.codigo == 0 ? catalogo.back() : "paf_req25_r06");
    EXPECT_EQ(tabelas.size(), static_cast<std::size_t>(ate - catalogo.begin()) + 1);
    ASSERT_EQ(j["nao_encontradas"].lista.size(), naoEncontradas.size());
    for (std::size_t i = 0; i < naoEncontradas.size(); ++i)
        EXPECT_EQ(j["nao_encontradas"][i].texto, naoEncontradas[i]);
    if (c.codigo == 0)
        EXPECT_TRUE(j["erro"].nulo());
    else
        EXPECT_EQ(j["erro"].texto, "Table '" + banco.nome() + ".paf_req25_r06ex' doesn't exist");
    // The record is named, except for a preview, which leaves none.
    EXPECT_EQ(j["registro"].nulo(), j["previa"].logico);
    if (!j["registro"].nulo()) {
        ASSERT_EQ(console.Registros().size(), 1U);
        EXPECT_EQ(fs::path(j["registro"].texto), console.Registros()[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(, ConsoleJson, ::testing::ValuesIn(kRelatorios), PelaDescricao());

TEST(Console, PreviewSendsOnlyReadsAndItsValuesAreWhatTheRunThenWrites)
{
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    ConsoleDeTeste console(banco);
    const auto antes = ConteudoDosContadores(banco);

    const Saida previa = console.Rodar({ "--previa", "--json", "--nlanc" });
    ASSERT_EQ(previa.codigo, 0) << previa.erros;
    EXPECT_EQ(ConteudoDosContadores(banco), antes);
    EXPECT_TRUE(console.Registros().empty());
    // Neither a record nor a journal may be left by a preview.
    EXPECT_EQ(console.Diarios(), std::vector<fs::path> {});
    const auto sessoes = SessoesDoBanco(banco);
    ASSERT_EQ(sessoes.size(), 1U);
    // Taken before the real run, while the preview's is the one session on this database.
    const std::vector<std::string> lidos = banco.comandos(sessoes[0]);
    for (const std::string& sql : lidos)
        EXPECT_TRUE(SoLeitura(sql)) << sql;

    // The human preview, on the standard error with --json: each counter now and then, the one
    // that goes down marked, the tables not found named.
    EXPECT_TRUE(Contem(previa.erros, "Prévia da atualização: nada foi gravado.\n")) << previa.erros;
    EXPECT_TRUE(Contem(previa.erros, "NLanc: atual 5, nova 88\n"));
    // The blank after each name keeps a longer name with the same beginning from matching. The
    // endings check the old value, the new value and the spacing of the columns together.
    for (const auto& [tabela, fim] : { std::pair { "clientes ", "1    12" }, { "dependentes ", "900     7  DESCE" },
             { "lote ", "(sem registro)   100" }, { "produto ", "  não encontrada" } }) {
        const std::string linha = LinhaQueComeca(previa.erros, tabela);
        EXPECT_TRUE(linha.ends_with(fim)) << linha;
    }

    // Runs against the same database, which the preview must have left as it was; that is what
    // makes the two reports comparable.
    const Saida execucao = console.Rodar({ "--json", "--nlanc" });
    ASSERT_EQ(execucao.codigo, 0) << execucao.erros;
    const Json p = Json::Ler(previa.saida);
    const Json e = Json::Ler(execucao.saida);
    ASSERT_EQ(p["tabelas"].lista.size(), e["tabelas"].lista.size());
    for (std::size_t i = 0; i < p["tabelas"].lista.size(); ++i) {
        const Json& a = p["tabelas"][i];
        const Json& b = e["tabelas"][i];
        SCOPED_TRACE(a["tabela"].texto);
        for (const char* chave : { "tabela", "sequenciador", "entrada", "valor_antigo" })
            EXPECT_EQ(a[chave].texto, b[chave].texto) << chave;
        EXPECT_EQ(a["valor_novo"].texto, b["valor_novo"].texto);
        // The states themselves differ by design, "prevista" against "gravada", so just the split
        // between found and not found is compared.
        EXPECT_EQ(a["situacao"].texto == "nao_encontrada", b["situacao"].texto == "nao_encontrada");
    }
    EXPECT_EQ(p["nlanc"]["valor_antigo"].texto, e["nlanc"]["valor_antigo"].texto);
    EXPECT_EQ(p["nlanc"]["valor_novo"].texto, e["nlanc"]["valor_novo"].texto);

    // The same reading statements as the run's, in the same order: the run's without its writes,
    // its entry and nlanc readings (the preview's are plain reads), and its final listing.
    const auto sessoesDepois = SessoesDoBanco(banco);
    ASSERT_EQ(sessoesDepois.size(), 2U);
    // Drops the statements in which the two sessions may differ, so that what remains can be
    // compared one to one. rfind with position 0 tests for a beginning, while the final listing is
    // recognised by a fragment anywhere in the statement.
    const auto semEntradas = [](const std::vector<std::string>& comandos) {
        std::vector<std::string> saida;
        for (const std::string& sql : SemControle(comandos)) {
            if (sql.rfind("select sequencia from sequenciador", 0) != 0 && sql != "select * from nlanc"
                && sql.rfind("replace into ", 0) != 0 && sql != "truncate table nlanc"
                && !Contem(sql, "s.sequencia from sequenciador64 as s"))
                saida.push_back(sql);
        }
        return saida;
    };
    // Sessions come in the order they were opened: index 0 is the preview's, index 1 the run's.
    EXPECT_EQ(semEntradas(lidos), semEntradas(banco.comandos(sessoesDepois[1])));
}

TEST_P(ConsoleCtrlC, CtrlCWhileAStatementWaitsCancelsItOnTheServerAndLeavesNothingHalfWritten)
{
    const CasoCtrlC& c = GetParam();
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    ConsoleDeTeste console(banco);
    // Logged in without the database, so that the program's are its only sessions on it.
    ConnectionSettings semBanco = banco.settings();
    // The lock holder picks the database with "use" after logging in. Logging in with it would add
    // a session to the list and shift the positions checked at the end.
    semBanco.database.clear();
    Connection trava;
    trava.open(semBanco);
    trava.execute("use " + banco.nome());
    // A write lock blocks even plain reads from other sessions, so the run stops at its first
    // statement on this table.
    trava.execute(std::string("lock tables ") + c.travada + " write");

    auto filho = console.Iniciar(c.argumentos);
    // The run's statement waits on the lock (the server gives up on its own after 5 s, and the
    // status would then be 5, not 130). Seen twice, 50 ms apart: a wait seen once has been seen
    // to end within milliseconds under load.
    const std::string esperando = "select count(*) from information_schema.processlist where db = '" + banco.nome()
        + "' and state like 'Waiting for table%lock' and id <> connection_id()";
    const auto vistaDuasVezes = [&] {
        if (banco.valor(esperando) != "1")
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return banco.valor(esperando) == "1";
    };
    // Signalling before the wait is seen could catch the run at any other point, and the values
    // checked below would then depend on timing.
    ASSERT_TRUE(EsperarAte(vistaDuasVezes, std::chrono::seconds(30)));
    filho->Sinal(SIGINT);
    // The end is awaited with the lock still held. Released earlier, it would let the statement
    // finish by itself, and the cancellation would no longer be what ended it.
    const Saida s = filho->Esperar();
    trava.execute("unlock tables");

    EXPECT_EQ(s.codigo, 130) << s.erros;
    EXPECT_TRUE(Contem(s.erros, "quorvel-cli: parada a pedido (Ctrl+C)\n")) << s.erros;
    // Cancelled on the server, by a second session of the program.
    const auto sessoes = SessoesDoBanco(banco);
    ASSERT_EQ(sessoes.size(), 2U);
    const auto cancelamento = banco.comandos(sessoes[1]);
    // KILL QUERY ends the statement and leaves the connection open. The number must be that of the
    // run's own session, the first one opened.
    EXPECT_NE(std::find(cancelamento.begin(), cancelamento.end(), "KILL QUERY " + std::to_string(sessoes[0])),
        cancelamento.end());
    // Counters written before the signal stay written: clientes has 12 when the run was caught at
    // dependentes, and still 1 when it was caught at the NLanc reading.
    EXPECT_EQ(banco.valor("select sequencia from sequenciador where nome_arquivo = 'clientes'"), c.clientes);
    EXPECT_EQ(banco.valor("select sequencia from sequenciador where nome_arquivo = 'dependentes'"), "900");
    EXPECT_EQ(banco.valor("select group_concat(nlanc_id) from nlanc"), "5");
    EXPECT_EQ(console.Diarios(), std::vector<fs::path> {});
    ASSERT_EQ(console.Registros().size(), 1U);
    EXPECT_TRUE(Contem(LerArquivo(console.Registros()[0]), "Fim: parada a pedido\r\n"));
}

INSTANTIATE_TEST_SUITE_P(, ConsoleCtrlC, ::testing::ValuesIn(kEsperas), PelaDescricao());

TEST_P(ConsoleRegistro, RecordNamesWhereWhoAndEachValueButNeverThePassword)
{
    const CasoRegistro& c = GetParam();
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    // Accounts belong to the whole server, so the end of the scratch database's name is used to
    // keep this account apart from those of other tests. The name must have at least 8 characters,
    // or the subtraction would wrap around.
    const std::string unico = banco.nome().substr(banco.nome().size() - 8);
    // Accented, so that both of its forms are looked for.
    const std::string senha = "Sigilo-Çédula-" + unico;
    const std::string usuario = "qv_reg_" + unico;
    banco.exec({ "create user '" + usuario + "'@'%' identified by '" + (c.contaComEssaSenha ? senha : "outra") + "'",
        "grant all on " + banco.nome() + ".* to '" + usuario + "'@'%'" });
    ConnectionSettings s = banco.settings();
    s.user = usuario;
    ConsoleDeTeste console(s);
    // Scrambled from its Windows-1252 bytes, as the store's files are.
    const std::string senhaAnsi = "Sigilo-\xC7\xE9" "dula-" + unico;
    // senhaAnsi is written as two adjoining literals because d is a hexadecimal digit: in one
    // piece, the compiler would read it as part of the \xE9 escape.
    const std::string textoIni = ArquivoIni(s, senhaAnsi, "1");
    std::ofstream(console.ini, std::ios::binary | std::ios::trunc) << textoIni;

    const Saida r = console.Rodar({ "--nlanc" });
    const auto registros = console.Registros();
    ASSERT_EQ(registros.size(), 1U) << r.erros;
    const std::string registro = LerArquivo(registros[0]);
    // Dropping the scratch database would not remove the account, so it is dropped by name.
    banco.exec({ "drop user '" + usuario + "'@'%'" });

    // A result of 0 from rfind means that the record begins with this text, the UTF-8 byte order
    // mark included.
    EXPECT_EQ(registro.rfind("\xEF\xBB\xBFQuorvel: registro de uma atualização dos sequenciadores\r\nData e hora: ", 0), 0U);
    std::size_t onde = 0;
    // Taken by value, since the marks are replaced in the copy.
    for (std::string linha : c.linhas) {
        for (const auto& [marca, valor] : { std::pair<std::string, std::string> { "%DB", banco.nome() }, { "%U", usuario } }) {
            if (const auto p = linha.find(marca); p != std::string::npos)
                linha.replace(p, marca.size(), valor);
        }
        // The search starts where the previous line was found, so the lines must appear in the
        // listed order, though others may stand between them. The line break in front ties the
        // match to the beginning of a line.
        const auto p = registro.find("\r\n" + linha, onde);
        EXPECT_NE(p, std::string::npos) << linha << "\n" << registro;
        // After a miss the position stays where it was, so one missing line does not make the
        // following ones fail as well.
        onde = p == std::string::npos ? onde : p;
    }
    // Cuts out the scrambled password: from just after "senha=", 6 characters long, to the line
    // break before the [Filial section. This relies on senha being the last key ahead of that
    // section.
    const std::string cifrada = textoIni.substr(textoIni.find("senha=") + 6, textoIni.find("\r\n[Filial") - textoIni.find("senha=") - 6);
    // Looks for the password as UTF-8, as Windows-1252 and as scrambled in the file, and also for
    // its plain ASCII beginning, which would show a copy whose accents were converted in some
    // other way.
    for (const std::string& segredo : { senha, senhaAnsi, cifrada, std::string("Sigilo") }) {
        EXPECT_FALSE(Contem(registro, segredo)) << segredo;
        EXPECT_FALSE(Contem(r.saida + r.erros, segredo)) << segredo;
    }
}

INSTANTIATE_TEST_SUITE_P(, ConsoleRegistro, ::testing::ValuesIn(kRegistros), PelaDescricao());

TEST(Console, RecordGoesToTheUsersDataFolderWhenTheProgramsFolderTakesNone)
{
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    ConsoleDeTeste console(banco);
    // A file where the folder would be: nothing can be written there, even as root.
    console.dir.escrever("registros", "");

    const Saida r = console.Rodar({});
    ASSERT_EQ(r.codigo, 0) << r.erros;
    std::vector<fs::path> registros;
    // The iterator throws if the folder does not exist, so a record that went nowhere fails the
    // test here.
    for (const auto& e : fs::directory_iterator(console.dadosDoUsuario / "quorvel" / "registros"))
        registros.push_back(e.path());
    ASSERT_EQ(registros.size(), 1U);
    EXPECT_TRUE(Contem(r.erros, "quorvel-cli: registro em " + registros[0].string() + "\n")) << r.erros;
    EXPECT_TRUE(Contem(LerArquivo(registros[0]), "Fim: concluída\r\n"));
}

namespace {

// arquivo is a function because the console's folder exists only once the test is running, long
// after this table is built.
struct CasoIni {
    const char* descricao;
    // Makes what --ini names, in the console's folder, and gives its path.
    std::function<fs::path(const ConsoleDeTeste&)> arquivo;
    const char* problema;
};

// One that reads, without [ip]: its defaults would log in wherever localhost leads.
CasoIni SemSecaoIp(std::size_t i)
{
    // The index is captured by value because the lambda is kept in the table and runs after this
    // function has returned.
    return { InisSemSecaoIp()[i].descricao,
        [i](const ConsoleDeTeste& c) { return c.dir.escrever("loja.ini", InisSemSecaoIp()[i].texto); },
        "não tem a seção [ip]" };
}

const CasoIni kInisRuins[] = {
    { "a file that does not exist", [](const ConsoleDeTeste& c) { return c.dir.caminho() / "outra-loja.ini"; },
        "não existe" },
    { "a folder", [](const ConsoleDeTeste& c) {
         // A folder under the file's usual name: the path exists, so the program has to tell
         // "cannot be read" from "does not exist".
         fs::create_directory(c.dir.caminho() / "loja.ini");
         return c.dir.caminho() / "loja.ini";
     },
        "não pode ser lido" },
    SemSecaoIp(0),
    SemSecaoIp(1),
    SemSecaoIp(2),
};

class ConsoleIni : public ::testing::TestWithParam<CasoIni> {};

} // namespace

TEST_P(ConsoleIni, AnIniFileThatCannotBeUsedIsABadArgumentThatNamesIt)
{
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    ConsoleDeTeste console(banco);
    // Called once, since it creates the file or folder as well as naming it; a second call would
    // repeat that work.
    const fs::path arquivo = GetParam().arquivo(console);
    const auto antes = ConteudoDosContadores(banco);

    const Saida r = console.Rodar({ "--ini", arquivo.string(), "--json" });

    EXPECT_EQ(r.codigo, 2) << r.erros;
    // The message must repeat the path exactly as it was given, followed by the reason, and
    // nothing else may be printed.
    EXPECT_EQ(r.erros,
        "quorvel-cli: --ini: o arquivo " + arquivo.string() + " " + GetParam().problema
            + "\nUse quorvel-cli --help para ver as opções.\n");
    EXPECT_EQ(r.saida, "");
    // Nothing was tried instead: not the file beside the program, which reaches this database.
    EXPECT_TRUE(SessoesDoBanco(banco).empty());
    EXPECT_TRUE(console.Registros().empty());
    EXPECT_EQ(ConteudoDosContadores(banco), antes);
}

INSTANTIATE_TEST_SUITE_P(, ConsoleIni, ::testing::ValuesIn(kInisRuins), PelaDescricao());

TEST(Console, WithoutSistemaVoraIniBesideItTheDefaultsAreTried)
{
    BancoDeTeste banco;
    ConsoleDeTeste console(banco);
    // The console starts with a working settings file, so its absence has to be made.
    fs::remove(console.ini);

    const Saida r = console.Rodar({ "--json" });

    // localhost, talmo, root with an empty password, as a missing file always gave: refused here,
    // for the password or, where the server has no root for this address (MariaDB 10.5), for it.
    EXPECT_EQ(r.codigo, 4) << r.erros;
    EXPECT_TRUE((Contem(r.erros, "quorvel-cli: Access denied for user 'root'@") && Contem(r.erros, "(using password: NO)"))
        || Contem(r.erros, "quorvel-cli: Host '127.0.0.1' is not allowed to connect"))
        << r.erros;
    // A report is still written when the login fails, and it names the server, database and user
    // that were tried.
    const Json j = Json::Ler(r.saida);
    EXPECT_EQ(j["servidor"].texto, "localhost");
    EXPECT_EQ(j["banco"].texto, "talmo");
    EXPECT_EQ(j["usuario"].texto, "root");
    EXPECT_EQ(j["desfecho"].texto, "sem_conexao");
}
