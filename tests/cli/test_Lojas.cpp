// quorvel-cli --lojas: a folder of stores' settings files, each store run as quorvel-cli runs one,
// several at once; a line per store, a table at the end, one JSON line per store, a record each.
#include "Casos.h"
#include "Console.h"
#include "Espera.h"
#include "Json.h"
#include "RedePropria.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// How a store of the folder is set up.
enum class Preparo {
    Normal,        // the example database, branch 1
    SemResposta,   // its server's address drops every packet: the connect waits for its time-out
    FilialErrada,  // CodFisica 7, which the example database lacks
    IniIlegivel,   // its "settings file" is a folder
    NadaDesce,     // the example database with dependentes' counter already at 7
};

struct LojaDeTeste {
    std::string nome;
    Preparo preparo;
};

// A folder of stores beside a copy of quorvel-cli, each store with a database of its own.
struct PastaDeLojas {
    explicit PastaDeLojas(const std::vector<LojaDeTeste>& lojas)
        : console(ServidorDeTeste())
        , pasta(console.dir.caminho() / "lojas")
    {
        fs::create_directory(pasta);
        for (const LojaDeTeste& loja : lojas) {
            const fs::path ini = pasta / fs::path(std::u8string(loja.nome.begin(), loja.nome.end()) + u8".ini");
            if (loja.preparo == Preparo::IniIlegivel) {
                fs::create_directory(ini);
                continue;
            }
            if (loja.preparo == Preparo::SemResposta) {
                rede = std::make_unique<RedePropria>();
                rede->Cortar();
                ConnectionSettings s = ServidorDeTeste();
                s.host = rede->enderecoDeDentro();
                std::ofstream(ini, std::ios::binary) << ArquivoIni(s, s.password, "1");
                continue;
            }
            auto& banco = bancos[loja.nome] = std::make_unique<BancoDeTeste>();
            banco->exec(kBancoDeExemplo);
            if (loja.preparo == Preparo::NadaDesce)
                banco->exec({ "update sequenciador set sequencia = '7' where nome_arquivo = 'dependentes'" });
            const std::string filial = loja.preparo == Preparo::FilialErrada ? "7" : "1";
            std::ofstream(ini, std::ios::binary) << ArquivoIni(banco->settings(), banco->settings().password, filial);
        }
    }

    Saida Rodar(std::vector<std::string> argumentos) const
    {
        argumentos.insert(argumentos.begin(), { "--lojas", pasta.string() });
        return console.Rodar(argumentos);
    }

    ConsoleDeTeste console;
    fs::path pasta;
    std::map<std::string, std::unique_ptr<BancoDeTeste>> bancos;
    std::unique_ptr<RedePropria> rede;
};

std::vector<std::string> Linhas(const std::string& texto)
{
    std::vector<std::string> linhas;
    std::istringstream entrada(texto);
    for (std::string linha; std::getline(entrada, linha);)
        linhas.push_back(linha);
    return linhas;
}

// Where a line that begins with comeco is in the text; npos when none.
std::size_t OndeComeca(const std::string& texto, const std::string& comeco)
{
    return ("\n" + texto).find("\n" + comeco);
}

// A record as another run on another database would write it: no date, the database's name as %DB.
std::string SemDataNemBanco(const std::string& registro, const std::string& banco)
{
    std::string saida;
    for (std::string linha : Linhas(registro)) {
        if (linha.rfind("Data e hora: ", 0) == 0)
            continue;
        for (std::size_t p; (p = linha.find(banco)) != std::string::npos;)
            linha.replace(p, banco.size(), "%DB");
        saida += linha + "\n";
    }
    return saida;
}

// The JSON report of a run without what tells one store's run from another's.
Json SemLojaNemBanco(Json relatorio)
{
    for (const char* chave : { "loja", "banco", "registro", "arquivo", "duracao_s" })
        relatorio.objeto.erase(chave);
    return relatorio;
}

struct Esperado {
    const char* desfecho; // JSON
    int codigo;
    const char* fim;      // the record's "Fim:"
    const char* erro;     // in its line, after its time
    const char* registro; // how the record's name ends
};

} // namespace

TEST(Lojas, EachStoreRunsAsOneStoreRunAndTheFirstFailedStoreByNameGivesTheExitStatus)
{
    // In name order; the first, unreachable, is the last to end.
    const PastaDeLojas lojas({ { "Alto da Serra", Preparo::SemResposta }, { "Bela Vista", Preparo::FilialErrada },
        { "Campo", Preparo::IniIlegivel }, { "São João", Preparo::Normal } });
    const std::map<std::string, Esperado> esperados = {
        { "Alto da Serra",
            { "sem_conexao", 4, "sem conexão com o servidor", "Can't connect to server on '10.213.", "@Alto_da_Serra.txt" } },
        { "Bela Vista",
            { "filial_recusada", 3, "recusada: filial não encontrada", "Filial não encontrada.", "@Bela_Vista.txt" } },
        { "Campo",
            { "nao_iniciada", 5, "não iniciada: erro antes de começar", "Campo.ini não pode ser lido", "@Campo.txt" } },
        { "São João", { "concluida", 0, "concluída", "", "@Sao_Joao.txt" } },
    };

    const Saida r = lojas.Rodar({ "--json" });

    EXPECT_EQ(r.codigo, 4) << r.erros;
    const std::vector<std::string> jsons = Linhas(r.saida);
    ASSERT_EQ(jsons.size(), esperados.size()) << r.saida;
    // A standard parser reads every line too.
    const fs::path arquivo = lojas.console.dir.escrever("lojas.json", r.saida);
    const char* const lerCadaLinha = "import json,sys; [json.loads(l) for l in open(sys.argv[1], encoding='utf-8')]";
    EXPECT_EQ(Rodar("/usr/bin/python3", { "-c", lerCadaLinha, arquivo.string() }).codigo, 0);
    // The store that waits for its connect's time-out holds no other back.
    EXPECT_EQ(Json::Ler(jsons.back())["loja"].texto, "Alto da Serra");
    EXPECT_GT(std::stod(Json::Ler(jsons.back())["duracao_s"].texto), 5.0) << jsons.back();
    std::map<std::string, Json> relatorios;
    for (const std::string& linha : jsons) {
        const Json j = Json::Ler(linha);
        relatorios[j["loja"].texto] = j;
    }
    const auto registros = lojas.console.Registros();
    ASSERT_EQ(registros.size(), esperados.size());
    for (const auto& [nome, e] : esperados) {
        SCOPED_TRACE(nome);
        ASSERT_EQ(relatorios.count(nome), 1U);
        const Json& j = relatorios[nome];
        EXPECT_EQ(j["desfecho"].texto, e.desfecho);
        EXPECT_EQ(j["codigo_de_saida"].inteiro(), e.codigo);
        // Which file it read, and how long it took, in seconds to the millisecond.
        EXPECT_EQ(j["arquivo"].texto, lojas.pasta.string() + "/" + nome + ".ini");
        ASSERT_EQ(j["duracao_s"].tipo, Json::Tipo::Numero);
        EXPECT_TRUE(std::regex_match(j["duracao_s"].texto, std::regex("[0-9]+(\\.[0-9]{1,3})?"))) << j["duracao_s"].texto;
        // Its own record, named with the store.
        const fs::path registro(j["registro"].texto);
        EXPECT_TRUE(registro.filename().string().ends_with(e.registro)) << registro;
        EXPECT_NE(std::find(registros.begin(), registros.end(), registro), registros.end());
        EXPECT_TRUE(Contem(LerArquivo(registro), std::string("\r\nFim: ") + e.fim + "\r\n")) << LerArquivo(registro);
        // Its line as it ended: name, outcome, time, error.
        const std::size_t linha = OndeComeca(r.erros, nome + ": " + e.fim + ", ");
        ASSERT_NE(linha, std::string::npos) << r.erros;
        EXPECT_TRUE(Contem(r.erros.substr(linha, r.erros.find('\n', linha) - linha), e.erro)) << r.erros;
    }

    // The table: the stores that failed first, in name order, then the others.
    const std::size_t tabela = OndeComeca(r.erros, "Loja ");
    ASSERT_NE(tabela, std::string::npos) << r.erros;
    std::size_t antes = tabela;
    for (const char* nome : { "Alto da Serra  sem conexão", "Bela Vista     recusada", "Campo          não iniciada",
             "São João       concluída" }) {
        const std::size_t onde = OndeComeca(r.erros.substr(antes), nome);
        ASSERT_NE(onde, std::string::npos) << nome << "\n" << r.erros;
        antes += onde;
    }
    EXPECT_TRUE(Contem(r.erros, "\n4 lojas: 1 concluída, 3 com falha.\n")) << r.erros;

    // São João's run is the one a single store's run would be, on a twin database.
    BancoDeTeste gemeo;
    gemeo.exec(kBancoDeExemplo);
    ConsoleDeTeste sozinha(gemeo);
    const Saida s = sozinha.Rodar({ "--json" });
    ASSERT_EQ(s.codigo, 0) << s.erros;
    BancoDeTeste& saoJoao = *lojas.bancos.at("São João");
    EXPECT_EQ(ConteudoDosContadores(saoJoao), ConteudoDosContadores(gemeo));
    const auto sessoes = SessoesDoBanco(saoJoao);
    const auto sessoesDoGemeo = SessoesDoBanco(gemeo);
    ASSERT_EQ(sessoes.size(), 1U);
    ASSERT_EQ(sessoesDoGemeo.size(), 1U);
    EXPECT_EQ(saoJoao.comandos(sessoes[0]), gemeo.comandos(sessoesDoGemeo[0]));
    EXPECT_EQ(SemLojaNemBanco(relatorios["São João"]), SemLojaNemBanco(Json::Ler(s.saida)));
    EXPECT_EQ(SemDataNemBanco(LerArquivo(relatorios["São João"]["registro"].texto), saoJoao.nome()),
        SemDataNemBanco(LerArquivo(sozinha.Registros().at(0)), gemeo.nome()));
}

TEST(Lojas, AStoreWhoseFileHasNoIpSectionEndsAsNotBegunWithoutConnecting)
{
    const PastaDeLojas lojas({ { "Zona Norte", Preparo::Normal } });
    std::vector<std::pair<std::string, fs::path>> semIp;
    for (std::size_t i = 0; i < InisSemSecaoIp().size(); ++i) {
        const std::string nome = "Sem ip " + std::to_string(i + 1);
        const fs::path ini = lojas.pasta / (nome + ".ini");
        std::ofstream(ini, std::ios::binary) << InisSemSecaoIp()[i].texto;
        semIp.emplace_back(nome, ini);
    }

    const Saida r = lojas.Rodar({ "--json" });

    EXPECT_EQ(r.codigo, 5) << r.erros;
    std::map<std::string, Json> relatorios;
    for (const std::string& linha : Linhas(r.saida)) {
        const Json j = Json::Ler(linha);
        relatorios[j["loja"].texto] = j;
    }
    ASSERT_EQ(relatorios.size(), semIp.size() + 1) << r.saida;
    EXPECT_EQ(relatorios["Zona Norte"]["desfecho"].texto, "concluida");
    for (std::size_t i = 0; i < semIp.size(); ++i) {
        const auto& [nome, ini] = semIp[i];
        SCOPED_TRACE(InisSemSecaoIp()[i].descricao);
        const std::string motivo = "o arquivo " + ini.string() + " não tem a seção [ip]";
        const Json& j = relatorios[nome];
        EXPECT_EQ(j["desfecho"].texto, "nao_iniciada");
        EXPECT_EQ(j["codigo_de_saida"].inteiro(), 5);
        EXPECT_EQ(j["erro"].texto, motivo);
        // Not the defaults: nothing was read to connect to, and nothing was tried.
        EXPECT_EQ(j["servidor"].texto, "");
        EXPECT_EQ(j["banco"].texto, "");
        EXPECT_TRUE(j["tabelas"].lista.empty());
        const std::string registro = LerArquivo(j["registro"].texto);
        EXPECT_TRUE(Contem(registro, "\r\nFim: não iniciada: erro antes de começar\r\nErro: " + motivo + "\r\n"))
            << registro;
        const std::size_t linha = OndeComeca(r.erros, nome + ": não iniciada: erro antes de começar, ");
        ASSERT_NE(linha, std::string::npos) << r.erros;
        EXPECT_TRUE(Contem(r.erros.substr(linha, r.erros.find('\n', linha) - linha), motivo)) << r.erros;
        EXPECT_NE(OndeComeca(r.erros, nome + "    não iniciada"), std::string::npos) << r.erros;
    }
    EXPECT_FALSE(Contem(r.erros, "Access denied")) << r.erros;
    EXPECT_TRUE(Contem(r.erros, "\n4 lojas: 1 concluída, 3 com falha.\n")) << r.erros;
}

TEST(Lojas, APreviewTellsEachStoresCountersThatWouldGoDownAndWritesNothing)
{
    const PastaDeLojas lojas({ { "Leste", Preparo::Normal }, { "Oeste", Preparo::NadaDesce } });
    std::map<std::string, std::vector<std::string>> antes;
    for (const auto& [nome, banco] : lojas.bancos)
        antes[nome] = ConteudoDosContadores(*banco);

    // One at a time: the lines come in name order.
    const Saida r = lojas.Rodar({ "--previa", "--paralelo", "1" });

    ASSERT_EQ(r.codigo, 0) << r.erros;
    const std::vector<std::string> linhas = Linhas(r.saida);
    ASSERT_GE(linhas.size(), 2U) << r.saida;
    EXPECT_TRUE(linhas[0].starts_with("Leste: concluída, 5 mudariam, 1 desceriam, ")) << r.saida;
    EXPECT_TRUE(linhas[1].starts_with("Oeste: concluída, 4 mudariam, 0 desceriam, ")) << r.saida;
    EXPECT_NE(OndeComeca(r.saida, "Loja   Fim        Mudariam  Desceriam "), std::string::npos) << r.saida;
    EXPECT_TRUE(Contem(r.saida, "\n2 lojas: 2 concluídas, 0 com falha.\n")) << r.saida;
    // A preview changes nothing and leaves no record.
    EXPECT_TRUE(lojas.console.Registros().empty());
    for (const auto& [nome, banco] : lojas.bancos) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(ConteudoDosContadores(*banco), antes[nome]);
        for (const unsigned long sessao : SessoesDoBanco(*banco)) {
            for (const std::string& sql : banco->comandos(sessao))
                EXPECT_TRUE(SoLeitura(sql)) << sql;
        }
    }

    // One store's preview counts them in the same words.
    const Saida leste = lojas.console.Rodar({ "--previa", "--ini", (lojas.pasta / "Leste.ini").string() });
    ASSERT_EQ(leste.codigo, 0) << leste.erros;
    EXPECT_NE(OndeComeca(leste.saida, "5 mudariam, 1 desceriam, "), std::string::npos) << leste.saida;
}

TEST(Lojas, WithSemDescerACounterTheDataWouldLowerIsKeptAndEachStoreSaysWhich)
{
    const PastaDeLojas lojas({ { "Leste", Preparo::Normal }, { "Oeste", Preparo::NadaDesce } });

    const Saida r = lojas.Rodar({ "--sem-descer", "--paralelo", "1" });

    ASSERT_EQ(r.codigo, 0) << r.erros;
    const std::vector<std::string> linhas = Linhas(r.saida);
    ASSERT_GE(linhas.size(), 3U) << r.saida;
    EXPECT_TRUE(linhas[0].starts_with("Leste: concluída, 4 alterados, 1 mantidos, ")) << r.saida;
    EXPECT_EQ(linhas[1], "Leste: mantido: dependentes guarda 900, os dados dão 7") << r.saida;
    EXPECT_TRUE(linhas[2].starts_with("Oeste: concluída, 4 alterados, ")) << r.saida;
    EXPECT_NE(OndeComeca(r.saida, "Loja   Fim        Alterados  Desceram  Mantidos "), std::string::npos) << r.saida;
    EXPECT_EQ(lojas.bancos.at("Leste")->valor("select sequencia from sequenciador where nome_arquivo = 'dependentes'"),
        "900");

    // Run again, the counter is kept again, and the JSON says so.
    const Saida j = lojas.Rodar({ "--sem-descer", "--paralelo", "1", "--json" });
    ASSERT_EQ(j.codigo, 0) << j.erros;
    const Json leste = Json::Ler(Linhas(j.saida).at(0));
    EXPECT_EQ(leste["mantidas"].inteiro(), 1);
    EXPECT_EQ(leste["descidas"].inteiro(), 0);
    bool achou = false;
    for (const Json& t : leste["tabelas"].lista) {
        if (t["tabela"].texto != "dependentes")
            continue;
        achou = true;
        EXPECT_EQ(t["situacao"].texto, "mantida");
        EXPECT_EQ(t["valor_antigo"].texto, "900");
        EXPECT_EQ(t["valor_novo"].inteiro(), 7);
    }
    EXPECT_TRUE(achou) << j.saida;
    EXPECT_TRUE(Contem(LerArquivo(leste["registro"].texto), "\ndependentes: sequenciador/dependentes 900 mantido (os dados dão 7)\r\n"));
}

namespace {

struct CasoCtrlC {
    const char* descricao;
    Preparo primeira;
    // Until the first store's run is where the Ctrl+C is to find it.
    std::function<bool(PastaDeLojas&)> aEspera;
};

const CasoCtrlC kParadas[] = {
    { "in a statement that waits on a lock", Preparo::Normal,
        [](PastaDeLojas& lojas) {
            BancoDeTeste& banco = *lojas.bancos.at("Primeira");
            const std::string esperando = "select count(*) from information_schema.processlist where db = '"
                + banco.nome() + "' and state like 'Waiting for table%lock' and id <> connection_id()";
            // Seen twice, 50 ms apart: a wait seen once has been seen to end within milliseconds under load.
            return EsperarAte(
                [&] {
                    if (banco.valor(esperando) != "1")
                        return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    return banco.valor(esperando) == "1";
                },
                std::chrono::seconds(30));
        } },
    // The client library cannot interrupt it: the store ends as stopped without it.
    { "in a connect that gets no answer", Preparo::SemResposta,
        [](PastaDeLojas&) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            return true;
        } },
};

class LojasCtrlC : public ::testing::TestWithParam<CasoCtrlC> {};

} // namespace

TEST_P(LojasCtrlC, CtrlCStopsTheStoreThatRunsAndEndsTheOthersBeforeTheyBegin)
{
    const CasoCtrlC& c = GetParam();
    // A store that failed before, by name and in time: the Ctrl+C still tells the exit status.
    PastaDeLojas lojas({ { "Anterior", Preparo::FilialErrada }, { "Primeira", c.primeira },
        { "Segunda", Preparo::Normal }, { "Terceira", Preparo::Normal } });
    Connection trava;
    if (c.primeira == Preparo::Normal) {
        BancoDeTeste& primeira = *lojas.bancos.at("Primeira");
        // Logged in without the database, so that the program's are its only sessions on it.
        ConnectionSettings semBanco = primeira.settings();
        semBanco.database.clear();
        trava.open(semBanco);
        trava.execute("use " + primeira.nome());
        trava.execute("lock tables dependentes write");
    }

    auto filho = lojas.console.Iniciar({ "--lojas", lojas.pasta.string(), "--paralelo", "1", "--json" });
    ASSERT_TRUE(EsperarAte([&] { return lojas.console.Registros().size() == 1; }, std::chrono::seconds(30)));
    ASSERT_TRUE(c.aEspera(lojas));
    const auto sinal = std::chrono::steady_clock::now();
    filho->Sinal(SIGINT);
    const Saida s = filho->Esperar();
    const auto ate = std::chrono::steady_clock::now() - sinal;
    if (trava.isOpen())
        trava.execute("unlock tables");

    EXPECT_EQ(s.codigo, 130) << s.erros;
    EXPECT_TRUE(Contem(s.erros, "quorvel-cli: parando...\n")) << s.erros;
    // As one store's Ctrl+C: within its 3.5 s, though the connect would take 10.
    EXPECT_LT(ate, std::chrono::seconds(6));
    if (c.primeira == Preparo::Normal) {
        // Cancelled on the server, by a second session.
        BancoDeTeste& primeira = *lojas.bancos.at("Primeira");
        const auto sessoes = SessoesDoBanco(primeira);
        ASSERT_EQ(sessoes.size(), 2U);
        const auto cancelamento = primeira.comandos(sessoes[1]);
        EXPECT_NE(std::find(cancelamento.begin(), cancelamento.end(), "KILL QUERY " + std::to_string(sessoes[0])),
            cancelamento.end());
        EXPECT_EQ(primeira.valor("select sequencia from sequenciador where nome_arquivo = 'dependentes'"), "900");
    }
    // The others never began: no session, not begun in their line, JSON and table, no failure;
    // their record says the stop.
    const std::vector<std::string> jsons = Linhas(s.saida);
    ASSERT_EQ(jsons.size(), 4U) << s.saida;
    std::map<std::string, Json> relatorios;
    for (const std::string& linha : jsons) {
        const Json j = Json::Ler(linha);
        relatorios[j["loja"].texto] = j;
    }
    EXPECT_EQ(relatorios["Anterior"]["desfecho"].texto, "filial_recusada");
    for (const char* nome : { "Primeira", "Segunda", "Terceira" }) {
        SCOPED_TRACE(nome);
        const Json& j = relatorios[nome];
        EXPECT_EQ(j["desfecho"].texto, std::string(nome) == "Primeira" ? "parada" : "nao_iniciada");
        EXPECT_EQ(j["codigo_de_saida"].inteiro(), 130);
        EXPECT_TRUE(j["erro"].nulo());
        EXPECT_TRUE(Contem(LerArquivo(j["registro"].texto), "\r\nFim: parada a pedido\r\n"));
        if (std::string(nome) != "Primeira") {
            EXPECT_TRUE(SessoesDoBanco(*lojas.bancos.at(nome)).empty());
            EXPECT_NE(OndeComeca(s.erros, std::string(nome) + ": não iniciada (Ctrl+C antes de começar)\n"),
                std::string::npos)
                << s.erros;
        }
    }
    std::size_t antes = OndeComeca(s.erros, "Loja ");
    ASSERT_NE(antes, std::string::npos) << s.erros;
    for (const char* linha : { "Anterior  recusada", "Primeira  parada a pedido", "Segunda   não iniciada  ",
             "Terceira  não iniciada  " }) {
        const std::size_t onde = OndeComeca(s.erros.substr(antes), linha);
        ASSERT_NE(onde, std::string::npos) << linha << "\n" << s.erros;
        antes += onde;
    }
    EXPECT_TRUE(Contem(s.erros, "\n4 lojas: 0 concluídas, 1 parada, 1 com falha, 2 não iniciadas.\n")) << s.erros;
}

INSTANTIATE_TEST_SUITE_P(, LojasCtrlC, ::testing::ValuesIn(kParadas), PelaDescricao());

namespace {

struct CasoPasta {
    const char* descricao;
    // The arguments, with %P for the folder of stores (made empty) and %D for the test's folder.
    std::vector<std::string> argumentos;
    std::string mensagem;
};

const CasoPasta kPastasRuins[] = {
    { "an empty folder", { "--lojas", "%P" }, "--lojas: a pasta %P não tem nenhum arquivo .ini" },
    { "a folder that does not exist", { "--lojas", "%D/outra" }, "--lojas: a pasta %D/outra não existe" },
    { "a file for the folder", { "--lojas", "%D/sistema_vora.ini" }, "--lojas: %D/sistema_vora.ini não é uma pasta" },
    { "--ini beside it", { "--lojas", "%P", "--ini", "%D/sistema_vora.ini" },
        "--ini e --lojas não vão juntos: cada loja da pasta tem o seu arquivo" },
    { "no stores at once", { "--lojas", "%P", "--paralelo", "0" }, "--paralelo pede um número de 1 a 256" },
    { "--paralelo alone", { "--paralelo", "4" }, "--paralelo só vale com --lojas" },
};

class LojasArgumentos : public ::testing::TestWithParam<CasoPasta> {};

} // namespace

TEST_P(LojasArgumentos, AFolderThatGivesNoStoreIsABadArgumentThatSaysWhy)
{
    const PastaDeLojas lojas({});
    const auto trocar = [&](std::string texto) {
        for (const auto& [marca, valor] : { std::pair<std::string, std::string> { "%P", lojas.pasta.string() },
                 { "%D", lojas.console.dir.caminho().string() } }) {
            for (std::size_t p; (p = texto.find(marca)) != std::string::npos;)
                texto.replace(p, marca.size(), valor);
        }
        return texto;
    };
    std::vector<std::string> argumentos;
    for (const std::string& a : GetParam().argumentos)
        argumentos.push_back(trocar(a));

    const Saida r = lojas.console.Rodar(argumentos);

    EXPECT_EQ(r.codigo, 2) << r.erros;
    EXPECT_EQ(r.erros, "quorvel-cli: " + trocar(GetParam().mensagem) + "\nUse quorvel-cli --help para ver as opções.\n");
    EXPECT_EQ(r.saida, "");
    EXPECT_TRUE(lojas.console.Registros().empty());
}

INSTANTIATE_TEST_SUITE_P(, LojasArgumentos, ::testing::ValuesIn(kPastasRuins), PelaDescricao());

namespace {

// A row of the report page as Chromium has laid it out: its class and each cell's text.
struct LinhaDaPagina {
    std::string classe;
    std::vector<std::string> celulas;
};

std::string SemEntidades(std::string texto)
{
    for (const auto& [entidade, c] : { std::pair { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&#39;", "'" },
             { "&amp;", "&" } }) {
        for (std::size_t p; (p = texto.find(entidade)) != std::string::npos;)
            texto.replace(p, std::string(entidade).size(), c);
    }
    return texto;
}

// The page opened in headless Chromium at the given address (a "#ordenar=N" after it, say), its
// rows read from the document the browser made, scripts run; a screenshot of it beside it.
std::vector<LinhaDaPagina> LinhasNoNavegador(const fs::path& pagina, const std::string& sufixo, const fs::path& imagem)
{
    DiretorioTemporario perfil;
    std::vector<std::string> comum = { "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--user-data-dir=" + perfil.caminho().string() };
    // Chromium does not start as root with its sandbox.
    if (::geteuid() == 0)
        comum.push_back("--no-sandbox");
    const std::string endereco = "file://" + pagina.string() + sufixo;
    std::vector<std::string> foto = comum;
    foto.insert(foto.end(), { "--window-size=1200,500", "--screenshot=" + imagem.string(), endereco });
    EXPECT_EQ(Rodar("/usr/bin/chromium", foto).codigo, 0);
    std::vector<std::string> dom = comum;
    dom.insert(dom.end(), { "--dump-dom", endereco });
    const Saida s = Rodar("/usr/bin/chromium", dom);
    EXPECT_EQ(s.codigo, 0) << s.erros;
    std::vector<LinhaDaPagina> linhas;
    const std::regex linha(R"re(<tr class="([^"]*)">(.*?)</tr>)re");
    const std::regex celula(R"re(<td[^>]*>(.*?)</td>)re");
    for (std::sregex_iterator l(s.saida.begin(), s.saida.end(), linha), fim; l != fim; ++l) {
        LinhaDaPagina lida { (*l)[1], {} };
        const std::string dentro = (*l)[2];
        for (std::sregex_iterator c(dentro.begin(), dentro.end(), celula); c != fim; ++c)
            lida.celulas.push_back(SemEntidades((*c)[1]));
        linhas.push_back(std::move(lida));
    }
    return linhas;
}

} // namespace

TEST(Lojas, TheReportPageShowsEveryStoreAsTheJsonTellsItFailuresFirstAndSortsInABrowser)
{
    if (!fs::exists("/usr/bin/chromium"))
        GTEST_SKIP() << "no /usr/bin/chromium (scripts/install-deps.sh installs it)";
    const PastaDeLojas lojas({ { "Leste", Preparo::Normal }, { "Norte <filial>", Preparo::FilialErrada },
        { "Oeste", Preparo::NadaDesce } });
    const fs::path pagina = lojas.console.dir.caminho() / "relatório.html";

    const Saida r = lojas.Rodar({ "--json", "--paralelo", "1", "--relatorio", pagina.string() });

    ASSERT_EQ(r.codigo, 3) << r.erros;
    std::map<std::string, Json> relatorios;
    for (const std::string& l : Linhas(r.saida))
        relatorios.emplace(Json::Ler(l)["loja"].texto, Json::Ler(l));
    ASSERT_EQ(relatorios.size(), 3U) << r.saida;
    const std::string html = LerArquivo(pagina);
    EXPECT_TRUE(Contem(html, "<p class=\"totais\">3 lojas: 2 concluídas, 1 com falha.</p>")) << html;
    EXPECT_FALSE(Contem(html, "http")) << "the page fetches nothing";

    const std::vector<LinhaDaPagina> linhas = LinhasNoNavegador(pagina, "", lojas.console.dir.caminho() / "pagina.png");
    ASSERT_EQ(linhas.size(), 3U);
    // Failures first, then in name order, as the closing table.
    EXPECT_EQ(linhas[0].celulas.at(0), "Norte <filial>");
    EXPECT_EQ(linhas[0].classe, "falha");
    EXPECT_EQ(linhas[1].celulas.at(0), "Leste");
    EXPECT_EQ(linhas[2].celulas.at(0), "Oeste");
    for (const LinhaDaPagina& l : linhas) {
        SCOPED_TRACE(l.celulas.at(0));
        ASSERT_EQ(l.celulas.size(), 8U);
        const Json& j = relatorios.at(l.celulas[0]);
        EXPECT_EQ(l.classe == "concluida", j["codigo_de_saida"].inteiro() == 0);
        // The error with the server's own message, and the record's file name.
        EXPECT_EQ(l.celulas[6], j["erro"].nulo() ? "" : j["erro"].texto);
        EXPECT_EQ(l.celulas[7], j["registro"].nulo() ? "" : fs::path(j["registro"].texto).filename().string());
        if (l.classe == "concluida") {
            std::size_t desceram = 0;
            for (const Json& t : j["tabelas"].lista)
                desceram += t["desce"].logico ? 1 : 0;
            EXPECT_EQ(l.celulas[3], std::to_string(desceram));
        }
    }
    EXPECT_EQ(linhas[1].celulas[3], "1") << "Leste's dependentes goes down";
    EXPECT_GT(fs::file_size(lojas.console.dir.caminho() / "pagina.png"), 1000U);

    // Sorted by name, by the page's own script, as a click on the column's head sorts it.
    const std::vector<LinhaDaPagina> porNome = LinhasNoNavegador(pagina, "#ordenar=0", lojas.console.dir.caminho() / "nome.png");
    ASSERT_EQ(porNome.size(), 3U);
    EXPECT_EQ(porNome[0].celulas.at(0), "Leste");
    EXPECT_EQ(porNome[1].celulas.at(0), "Norte <filial>");
    EXPECT_EQ(porNome[2].celulas.at(0), "Oeste");
}
