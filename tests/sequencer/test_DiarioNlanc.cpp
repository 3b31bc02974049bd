// The NLanc journal on disk: each database's under a name of its own, in the folder beside the
// settings file or else the user's data folder, there only while nlanc may be empty.
#include "AjusteNlanc.h"
#include "Casos.h"
#include "Espera.h"
#include "Fixture.h"
#include "ServidorPrivado.h"
#include "Tabelas.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <tuple>

namespace {

namespace fs = std::filesystem;

const char* const kRecusaInsercoes
    = "create trigger recusa before insert on nlanc for each row signal sqlstate '45000' set message_text = 'recusada'";

std::string Bytes(const fs::path& arquivo)
{
    std::ifstream entrada(arquivo, std::ios::binary);
    std::ostringstream bytes;
    bytes << entrada.rdbuf();
    return bytes.str();
}

bool Contem(const std::string& texto, const std::string& parte)
{
    return texto.find(parte) != std::string::npos;
}

// A store's database with nlanc and its movements, and a data module on it.
struct Loja {
    Loja(const std::string& nlanc, const std::string& maiorNumlanc)
        : Loja(ServidorDeTeste(), {}, nlanc, maiorNumlanc)
    {
    }

    // On servidor, under nome when given; nlanc empty when nlanc is.
    Loja(const ConnectionSettings& servidor, const std::string& nome, const std::string& nlanc,
        const std::string& maiorNumlanc)
        : banco(servidor, nome)
    {
        banco.exec({ kCriaSequenciador, kCriaSequenciador64, kCriaNlanc, kCriaMovment,
            "insert into movment values (" + maiorNumlanc + ", 1), (5, 2)" });
        if (!nlanc.empty())
            banco.exec({ "insert into nlanc values (" + nlanc + ")" });
        banco.conectar(dm);
        dm.AbreSequenciador(true);
    }

    // The run with NLanc, as "Atualizar" runs it; its message, or "(nothing raised)".
    std::string Atualizar(const TDiarioNlanc& diario, OpcaoNlanc nlanc = OpcaoNlanc::Ajustar)
    {
        registro.limpar();
        TAtualizacaoSequenciador atualizacao(dm, 1, registro, diario);
        return MensagemDe([&] { atualizacao.Executar(nlanc); });
    }

    std::string Nlanc() { return banco.valor("select ifnull(group_concat(nlanc_id order by nlanc_id), '') from nlanc"); }

    // An adjustment left half done: its TRUNCATE ran, and neither its REPLACE nor the old rows
    // could go back in; the journal's file.
    fs::path DeixarPelaMetade(const TDiarioNlanc& diario)
    {
        banco.exec({ kRecusaInsercoes });
        const std::string mensagem = Atualizar(diario);
        EXPECT_TRUE(Contem(mensagem, "A tabela nlanc ficou vazia e não pôde ser restaurada")) << mensagem;
        banco.exec({ "drop trigger recusa" });
        EXPECT_EQ(Nlanc(), "");
        const std::string guardadas = "Elas estão guardadas em ";
        const auto inicio = mensagem.find(guardadas);
        const auto fim = mensagem.find(" e serão restauradas", inicio);
        EXPECT_NE(fim, std::string::npos) << mensagem;
        const fs::path arquivo = inicio == std::string::npos || fim == std::string::npos
            ? fs::path()
            : fs::path(mensagem.substr(inicio + guardadas.size(), fim - inicio - guardadas.size()));
        EXPECT_TRUE(fs::exists(arquivo)) << arquivo;
        return arquivo;
    }

    BancoDeTeste banco;
    TDM dm;
    RegistroDeTeste registro;
};

struct CasoOutroBanco {
    const char* descricao;
    bool bPelaMetadeTambem; // B's adjustment is left half done as well
};

const CasoOutroBanco kOutrosBancos[] = {
    { "B adjusted meanwhile", false },
    { "B left half done too", true },
};

class DiarioDeOutroBanco : public ::testing::TestWithParam<CasoOutroBanco> {};

struct CasoTruncateRecusado {
    const char* descricao;
    const char* direitos;
    bool caixaComTransacaoAberta; // a till's transaction holds nlanc open
    const char* trechoDoErro;
};

const CasoTruncateRecusado kTruncatesRecusados[] = {
    { "no DROP right", "select, insert, update, delete, lock tables", false, "DROP command denied" },
    // Without the LOCK TABLES right the TRUNCATE itself waits on the till's transaction.
    { "a lock wait on a till's open transaction", "select, insert, update, delete, drop", true,
        "Lock wait timeout exceeded" },
};

class TruncateRecusado : public BancoConectado, public ::testing::WithParamInterface<CasoTruncateRecusado> {};

enum class Momento { Abertura, ProximaAtualizacao };

struct CasoPastaDeDados {
    const char* descricao;
    Momento momento;
};

const CasoPastaDeDados kMomentos[] = {
    { "found at start-up", Momento::Abertura },
    { "found by the next run", Momento::ProximaAtualizacao },
};

class DiarioNaPastaDeDados : public ::testing::TestWithParam<CasoPastaDeDados> {};

struct CasoOutroServidor {
    const char* descricao;
    const char* nlancDeB; // empty: none
    const char* motorDaNlanc;
};

// A MyISAM nlanc takes a new creation time from its TRUNCATE on MariaDB: A must still be A.
const CasoOutroServidor kOutrosServidores[] = {
    { "B's nlanc empty too", "", "InnoDB" },
    { "B's nlanc holding a row", "321", "InnoDB" },
    { "B's MyISAM nlanc empty too", "", "MyISAM" },
};

class DiarioDeOutroServidor : public ::testing::TestWithParam<CasoOutroServidor> {};

struct CasoIlegivel {
    const char* descricao;
    const char* conteudo;
    bool desteBanco; // its name is that of the database in use's journal
};

const char* const kLixo = "\x01\x7f lixo\n";
const char* const kCortado = "Quorvel: linhas de nlanc antes do ajuste\nservidor=loja\nbanco=talmo\ncolunas=nlanc_id\nlinha=5\n";

const CasoIlegivel kIlegiveis[] = {
    { "garbage of another database", kLixo, false },
    { "cut short of another database", kCortado, false },
    { "garbage of this database", kLixo, true },
    { "cut short of this database", kCortado, true },
};

class DiarioIlegivel : public ::testing::TestWithParam<CasoIlegivel> {};

} // namespace

// A's adjustment is left half done; the program is pointed at B and runs with NLanc; then at A.
TEST_P(DiarioDeOutroBanco, AnotherDatabasesJournalIsKeptUntilTheProgramIsPointedAtItsDatabaseAgain)
{
    const CasoOutroBanco& c = GetParam();
    DiretorioTemporario pasta;
    DiretorioTemporario dados;
    const TDiarioNlanc diario({ pasta.caminho(), dados.caminho() });
    Loja a("555", "700");
    Loja b("321", "900");
    const fs::path doA = a.DeixarPelaMetade(diario);
    const std::string bytesDoA = Bytes(doA);
    const std::string host = a.banco.settings().host;

    // Pointed at B: A's journal is named with both databases and left as it is.
    const auto naAbertura = RecuperarAjusteNaAbertura(b.dm, diario);
    ASSERT_TRUE(naAbertura);
    const std::string nomeiaOsDois = "é do banco " + a.banco.nome() + " em " + host + ", não do banco " + b.banco.nome()
        + " em " + host;
    EXPECT_TRUE(Contem(*naAbertura, nomeiaOsDois)) << *naAbertura;
    EXPECT_TRUE(Contem(*naAbertura, doA.string())) << *naAbertura;
    EXPECT_TRUE(Contem(*naAbertura, "nlanc_id = 555")) << *naAbertura;
    fs::path doB;
    if (c.bPelaMetadeTambem) {
        doB = b.DeixarPelaMetade(diario);
        EXPECT_NE(doB, doA);
    } else {
        EXPECT_EQ(b.Atualizar(diario), "(nothing raised)");
        EXPECT_EQ(b.Nlanc(), "900");
        // The tables' run went on.
        EXPECT_EQ(b.registro.linhas().back(), "Atualização concluída.");
    }
    ASSERT_FALSE(b.registro.avisos().empty());
    EXPECT_TRUE(Contem(b.registro.avisos()[0], nomeiaOsDois)) << b.registro.avisos()[0];
    EXPECT_EQ(Bytes(doA), bytesDoA);
    std::vector<fs::path> esperados = { doA };
    if (c.bPelaMetadeTambem)
        esperados.push_back(doB);
    std::sort(esperados.begin(), esperados.end());
    EXPECT_EQ(ArquivosDoDiario(diario), esperados);

    // Pointed at A again: its rows come back, and B's journal, if any, stays.
    const auto aDeNovo = RecuperarAjusteNaAbertura(a.dm, diario);
    ASSERT_TRUE(aDeNovo);
    EXPECT_TRUE(Contem(*aDeNovo, "A tabela nlanc estava vazia e foi restaurada com nlanc_id = 555")) << *aDeNovo;
    EXPECT_EQ(a.Nlanc(), "555");
    EXPECT_EQ(Contem(*aDeNovo, "é do banco " + b.banco.nome()), c.bPelaMetadeTambem) << *aDeNovo;
    EXPECT_EQ(ArquivosDoDiario(diario), c.bPelaMetadeTambem ? std::vector { doB } : std::vector<fs::path> {});
    if (c.bPelaMetadeTambem) {
        EXPECT_EQ(b.Atualizar(diario, OpcaoNlanc::NaoAjustar), "(nothing raised)");
        ASSERT_EQ(b.registro.avisos().size(), 1U);
        EXPECT_TRUE(Contem(b.registro.avisos()[0], "foi restaurada com nlanc_id = 321")) << b.registro.avisos()[0];
        EXPECT_EQ(b.Nlanc(), "321");
        EXPECT_EQ(ArquivosDoDiario(diario), std::vector<fs::path> {});
    }
    EXPECT_EQ(a.Atualizar(diario), "(nothing raised)");
    EXPECT_TRUE(a.registro.avisos().empty()) << a.registro.avisos()[0];
    EXPECT_EQ(a.Nlanc(), "700");
}

INSTANTIATE_TEST_SUITE_P(, DiarioDeOutroBanco, ::testing::ValuesIn(kOutrosBancos), PelaDescricao());

TEST_P(TruncateRecusado, ARefusedTruncateLeavesNoJournalAndTheNextStartTellsOfNothing)
{
    const CasoTruncateRecusado& c = GetParam();
    banco.exec({ kCriaSequenciador, kCriaSequenciador64, kCriaNlanc, "insert into nlanc values (555)", kCriaMovment,
        "insert into movment values (700, 1)" });
    const std::string usuario = "qn_" + banco.nome().substr(banco.nome().size() - 24);
    banco.exec({ "create user '" + usuario + "'@'%' identified by 'Sem direito 1'",
        std::string("grant ") + c.direitos + " on " + banco.nome() + ".* to '" + usuario + "'@'%'" });
    struct Remocao {
        BancoDeTeste& banco;
        std::string usuario;
        ~Remocao() { banco.exec({ "drop user if exists '" + usuario + "'@'%'" }); }
    } remocao { banco, usuario };
    Connection caixa;
    if (c.caixaComTransacaoAberta) {
        caixa.open(banco.settings());
        caixa.execute("start transaction");
        caixa.query("select * from nlanc");
    }
    TDM conta;
    const ConnectionSettings s = banco.settings();
    conta.Conectar(s.host, s.database, usuario, "Sem direito 1", s.port);
    conta.AbreSequenciador(true);

    RegistroDeTeste registro;
    const std::string mensagem
        = MensagemDe([&] { TAtualizacaoSequenciador(conta, 1, registro, diario).Executar(OpcaoNlanc::Ajustar); });
    EXPECT_TRUE(Contem(mensagem, c.trechoDoErro)) << mensagem;
    if (c.caixaComTransacaoAberta)
        caixa.execute("commit");
    const auto enviados = banco.comandos(conta.Conexao.threadId());
    EXPECT_NE(std::find(enviados.begin(), enviados.end(), "truncate table nlanc"), enviados.end())
        << "refused before its TRUNCATE";
    EXPECT_EQ(banco.valor("select group_concat(nlanc_id) from nlanc"), "555");
    EXPECT_EQ(ArquivosDoDiario(diario), std::vector<fs::path> {});

    // As the program opens again.
    EXPECT_EQ(RecuperarAjusteNaAbertura(conta, diario), std::nullopt);
    EXPECT_EQ(RecuperarAjusteNaAbertura(dm, diario), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(, TruncateRecusado, ::testing::ValuesIn(kTruncatesRecusados), PelaDescricao());

// The folder beside the settings file takes no file (here a file stands where it would be).
TEST_P(DiarioNaPastaDeDados, WhereTheSettingsFolderTakesNoJournalItGoesToTheUsersDataFolderAndIsFoundThere)
{
    const CasoPastaDeDados& c = GetParam();
    DiretorioTemporario raiz;
    const fs::path ocupada = raiz.escrever("programa", "");
    const fs::path dados = raiz.caminho() / "dados" / "quorvel";
    const TDiarioNlanc diario({ ocupada, dados });
    Loja loja("555", "700");

    // An adjustment that completes leaves nothing in either place.
    EXPECT_EQ(loja.Atualizar(diario), "(nothing raised)");
    EXPECT_EQ(loja.Nlanc(), "700");
    EXPECT_EQ(ArquivosDoDiario(diario), std::vector<fs::path> {});

    loja.banco.exec({ "truncate table nlanc", "insert into nlanc values (555)" });
    const fs::path arquivo = loja.DeixarPelaMetade(diario);
    EXPECT_EQ(arquivo.parent_path(), dados);
    EXPECT_EQ(ArquivosDoDiario(diario), std::vector { arquivo });

    std::optional<std::string> aviso;
    if (c.momento == Momento::Abertura) {
        aviso = RecuperarAjusteNaAbertura(loja.dm, diario);
    } else {
        EXPECT_EQ(loja.Atualizar(diario, OpcaoNlanc::NaoAjustar), "(nothing raised)");
        ASSERT_EQ(loja.registro.avisos().size(), 1U);
        aviso = loja.registro.avisos()[0];
    }
    ASSERT_TRUE(aviso);
    EXPECT_TRUE(Contem(*aviso, "A tabela nlanc estava vazia e foi restaurada com nlanc_id = 555")) << *aviso;
    EXPECT_EQ(loja.Nlanc(), "555");
    EXPECT_EQ(ArquivosDoDiario(diario), std::vector<fs::path> {});
    // The server's identity read as each journal was written (the completed adjustment's and the
    // half done one's), and once before the journal was acted on.
    const auto enviados = loja.banco.comandos(loja.dm.Conexao.threadId());
    const std::string identidade = ConsultaDaIdentidade(loja.banco.ehMySQL());
    EXPECT_EQ(std::count(enviados.begin(), enviados.end(), identidade), 3);
    const auto ultima = std::find(enviados.rbegin(), enviados.rend(), identidade);
    ASSERT_NE(ultima, enviados.rend());
    ASSERT_NE(ultima, enviados.rbegin());
    EXPECT_EQ(*std::prev(ultima), "select * from nlanc");
}

INSTANTIATE_TEST_SUITE_P(, DiarioNaPastaDeDados, ::testing::ValuesIn(kMomentos), PelaDescricao());

TEST(DiarioNlanc, WhereNoFolderTakesTheJournalNlancIsNotTouched)
{
    DiretorioTemporario raiz;
    const TDiarioNlanc diario({ raiz.escrever("programa", ""), raiz.escrever("dados", "") });
    Loja loja("555", "700");
    const std::string mensagem = loja.Atualizar(diario);
    EXPECT_EQ(mensagem.rfind("Não foi possível gravar o registro das linhas de nlanc: ", 0), 0U) << mensagem;
    for (const fs::path& pasta : diario.Pastas())
        EXPECT_TRUE(Contem(mensagem, pasta.string())) << mensagem;
    EXPECT_TRUE(mensagem.ends_with("; a Nlanc não foi alterada.")) << mensagem;
    const auto enviados = loja.banco.comandos(loja.dm.Conexao.threadId());
    EXPECT_EQ(std::find(enviados.begin(), enviados.end(), "truncate table nlanc"), enviados.end());
    EXPECT_EQ(loja.Nlanc(), "555");
}

TEST(DiarioNlanc, EachDatabaseHasAFileOfItsOwnAndNoFileIsEverWrittenOver)
{
    DiretorioTemporario pasta;
    const TDiarioNlanc diario({ pasta.caminho() });
    const auto conteudo = [](const std::string& servidor, const std::string& banco, const char* nlanc) {
        ConteudoNlanc c;
        c.servidor = servidor;
        c.banco = banco;
        c.colunas = { "nlanc_id" };
        c.linhas = { { Value(nlanc) } };
        return c;
    };
    // Names alike once cut short, or to a file system blind to case, or other characters.
    const std::string longo(60, 'x');
    const std::vector<ConteudoNlanc> conteudos = { conteudo("loja", "vora", "1"), conteudo("loja", "Vora", "2"),
        conteudo("loja", "vora 1", "3"), conteudo("loja", "vora_1", "4"), conteudo("loja", longo + "a", "5"),
        conteudo("loja", longo + "b", "6"), conteudo("outra", "vora", "7") };
    // Someone's own file where a journal would go: kept as it is.
    const fs::path alheio = ArquivoDoDiarioNlanc(pasta.caminho(), "loja", "vora");
    pasta.escrever(alheio.filename().string(), "do técnico");

    std::vector<fs::path> nomes;
    for (const ConteudoNlanc& c : conteudos) {
        const fs::path arquivo = diario.Gravar(c);
        EXPECT_EQ(arquivo.parent_path(), pasta.caminho());
        for (const fs::path& outro : nomes) {
            EXPECT_NE(arquivo, outro);
            std::string a = arquivo.filename().string(), b = outro.filename().string();
            std::transform(a.begin(), a.end(), a.begin(), [](unsigned char x) { return std::tolower(x); });
            std::transform(b.begin(), b.end(), b.begin(), [](unsigned char x) { return std::tolower(x); });
            EXPECT_NE(a, b) << "the same file where case does not count";
        }
        nomes.push_back(arquivo);
    }
    EXPECT_EQ(Bytes(alheio), "do técnico");
    // The same database twice: a second file, the first one as it was.
    const std::string primeiro = Bytes(nomes[0]);
    const fs::path segundo = diario.Gravar(conteudo("loja", "vora", "8"));
    EXPECT_NE(segundo, nomes[0]);
    EXPECT_EQ(Bytes(nomes[0]), primeiro);
    nomes.push_back(segundo);

    // Each found again with its own rows; the foreign file, which is not a journal, is told of
    // without stopping the reading of the others.
    const auto deixados = diario.Deixados();
    ASSERT_EQ(deixados.size(), nomes.size() + 1);
    for (std::size_t i = 0; i < nomes.size(); ++i) {
        const auto d = std::find_if(deixados.begin(), deixados.end(), [&](const DiarioDeixado& x) { return x.arquivo == nomes[i]; });
        ASSERT_NE(d, deixados.end()) << nomes[i];
        ASSERT_TRUE(d->conteudo) << d->problema;
        EXPECT_EQ(d->conteudo->Descricao(), "nlanc_id = " + std::to_string(i + 1));
    }
    const auto estranho
        = std::find_if(deixados.begin(), deixados.end(), [&](const DiarioDeixado& x) { return x.arquivo == alheio; });
    ASSERT_NE(estranho, deixados.end());
    EXPECT_FALSE(estranho->conteudo);
    EXPECT_TRUE(Contem(estranho->problema, alheio.string() + " não é um registro")) << estranho->problema;
}

// The one name every database's journal once had, as a program of before left it.
TEST(DiarioNlanc, AJournalUnderTheFormerSingleNameIsStillRestored)
{
    Loja loja("555", "700");
    loja.banco.exec({ "truncate table nlanc" });
    DiretorioTemporario pasta;
    const ConnectionSettings s = loja.banco.settings();
    const fs::path antigo = pasta.escrever("quorvel-nlanc.pendente",
        "Quorvel: linhas de nlanc antes do ajuste\nservidor=" + s.host + "\nbanco=" + s.database
            + "\ncolunas=nlanc_id\nlinha=555\nfim\n");
    const TDiarioNlanc diario({ pasta.caminho() });
    const auto aviso = RecuperarAjusteNaAbertura(loja.dm, diario);
    ASSERT_TRUE(aviso);
    EXPECT_TRUE(Contem(*aviso, "foi restaurada com nlanc_id = 555")) << *aviso;
    EXPECT_EQ(loja.Nlanc(), "555");
    EXPECT_FALSE(fs::exists(antigo));
}

// The stores of a folder share it and run at once: each looks only for its own database's
// journals, by their names, and never opens another's, half written or being removed.
TEST(DiarioNlanc, AStoreOfAFolderLooksOnlyForItsOwnDatabasesJournals)
{
    DiretorioTemporario pasta;
    const TDiarioNlanc todos({ pasta.caminho() });
    const auto gravar = [&](const std::string& servidor, const std::string& banco) {
        ConteudoNlanc c;
        c.servidor = servidor;
        c.banco = banco;
        c.colunas = { "nlanc_id" };
        c.linhas = { { Value("7") } };
        return todos.Gravar(c);
    };
    std::vector<fs::path> destes = { gravar("loja", "vora"), gravar("loja", "vora") };
    for (const auto& [servidor, banco] : { std::pair { "loja", "vora_2" }, { "loja", "vora-2" }, { "outra", "vora" } })
        gravar(servidor, banco);
    // Another store's, as it is being written.
    pasta.escrever(ArquivoDoDiarioNlanc({}, "loja", "vora2").filename().string(), "Quorvel: linhas de nlanc");

    const auto deixados = todos.SoDoBanco("loja", "vora").Deixados();

    std::vector<fs::path> achados;
    for (const DiarioDeixado& d : deixados)
        achados.push_back(d.arquivo);
    std::sort(achados.begin(), achados.end());
    std::sort(destes.begin(), destes.end());
    EXPECT_EQ(achados, destes);
    const auto deTodos = todos.Deixados();
    EXPECT_EQ(std::count_if(deTodos.begin(), deTodos.end(),
                  [](const DiarioDeixado& d) { return !d.conteudo && Contem(d.problema, "não é um registro"); }),
        1);
}

// A's adjustment is left half done; the same words (host, port, database) then reach server B,
// as a tunnel to 127.0.0.1 or a VPN address given again would; then A again.
TEST_P(DiarioDeOutroServidor, AJournalIsActedOnOnlyOnTheServerItWasWrittenOn)
{
    const CasoOutroServidor& c = GetParam();
    DiretorioTemporario pasta;
    const TDiarioNlanc diario({ pasta.caminho() });
    ServidorPrivado a;
    Loja lojaA(a.settings(), "talmo", "555", "700");
    const std::string motor = std::string("alter table nlanc engine=") + c.motorDaNlanc;
    lojaA.banco.exec({ motor });
    // The TRUNCATE in a later second than nlanc's creation, where it gives nlanc a new one.
    const std::string nlancCriada = lojaA.banco.valor(
        "select create_time from information_schema.tables where table_schema = database() and table_name = 'nlanc'");
    ASSERT_TRUE(EsperarAte([&] { return lojaA.banco.valor("select now()") > nlancCriada; }, std::chrono::seconds(5)));
    const fs::path doA = lojaA.DeixarPelaMetade(diario);
    const std::string bytesDoA = Bytes(doA);
    const std::string criadaEmA = lojaA.banco.valor(
        "select create_time from information_schema.tables where table_schema = database() and table_name = 'sequenciador'");
    lojaA.dm.Conexao.close();
    a.Parar();
    {
        ServidorPrivado b(a.porta());
        // Both on this machine, they tell their host name and port alike; B's tables are made
        // in a later second than A's.
        Connection relogio;
        relogio.open(b.settings());
        ASSERT_TRUE(EsperarAte(
            [&] { return relogio.query("select now()").rows.at(0).at(0).toText() > criadaEmA; }, std::chrono::seconds(5)));
        Loja lojaB(b.settings(), "talmo", c.nlancDeB, "900");
        lojaB.banco.exec({ motor });
        const ConnectionSettings sa = lojaA.banco.settings(), sb = lojaB.banco.settings();
        ASSERT_EQ(std::tie(sa.host, sa.port, sa.database), std::tie(sb.host, sb.port, sb.database));

        const auto naAbertura = RecuperarAjusteNaAbertura(lojaB.dm, diario);
        ASSERT_TRUE(naAbertura);
        EXPECT_TRUE(Contem(*naAbertura, "foi gravado em outro servidor")) << *naAbertura;
        EXPECT_TRUE(Contem(*naAbertura, doA.string())) << *naAbertura;
        EXPECT_TRUE(Contem(*naAbertura, "nlanc_id = 555")) << *naAbertura;
        EXPECT_EQ(lojaB.Nlanc(), c.nlancDeB);
        // B's runs go on, its own adjustment too, and leave A's journal as it is.
        EXPECT_EQ(lojaB.Atualizar(diario, OpcaoNlanc::NaoAjustar), "(nothing raised)");
        ASSERT_EQ(lojaB.registro.avisos().size(), 1U);
        EXPECT_TRUE(Contem(lojaB.registro.avisos()[0], "foi gravado em outro servidor")) << lojaB.registro.avisos()[0];
        EXPECT_EQ(lojaB.Nlanc(), c.nlancDeB);
        EXPECT_EQ(lojaB.Atualizar(diario), "(nothing raised)");
        EXPECT_EQ(lojaB.Nlanc(), "900");
        EXPECT_EQ(Bytes(doA), bytesDoA);
        EXPECT_EQ(ArquivosDoDiario(diario), std::vector { doA });
    }

    // A again: its rows come back.
    a.Iniciar();
    lojaA.banco.conectar(lojaA.dm);
    const auto aDeNovo = RecuperarAjusteNaAbertura(lojaA.dm, diario);
    ASSERT_TRUE(aDeNovo);
    EXPECT_TRUE(Contem(*aDeNovo, "A tabela nlanc estava vazia e foi restaurada com nlanc_id = 555")) << *aDeNovo;
    EXPECT_EQ(lojaA.dm.Conexao.query("select group_concat(nlanc_id) from nlanc").rows.at(0).at(0).toText(), "555");
    EXPECT_EQ(ArquivosDoDiario(diario), std::vector<fs::path> {});
}

INSTANTIATE_TEST_SUITE_P(, DiarioDeOutroServidor, ::testing::ValuesIn(kOutrosServidores), PelaDescricao());

// One file of a journal's name that cannot be read stops only the database its name is of.
TEST_P(DiarioIlegivel, AnUnreadableJournalStopsOnlyItsOwnDatabaseAndIsKept)
{
    const CasoIlegivel& c = GetParam();
    Loja loja("555", "700");
    DiretorioTemporario pasta;
    const TDiarioNlanc diario({ pasta.caminho() });
    const ConnectionSettings s = loja.banco.settings();
    const fs::path arquivo = pasta.escrever(
        ArquivoDoDiarioNlanc({}, s.host, c.desteBanco ? s.database : s.database + "_outro").filename().string(), c.conteudo);

    const std::string naAbertura
        = MensagemDe([&] { EXPECT_TRUE(RecuperarAjusteNaAbertura(loja.dm, diario)); });
    const std::string naAtualizacao = loja.Atualizar(diario);
    if (c.desteBanco) {
        for (const std::string& mensagem : { naAbertura, naAtualizacao }) {
            EXPECT_TRUE(Contem(mensagem, arquivo.string() + " não é um registro de ajuste da Nlanc legível")) << mensagem;
            EXPECT_TRUE(Contem(mensagem, "Pelo nome, ele é um registro de ajuste da Nlanc do banco " + s.database))
                << mensagem;
        }
        EXPECT_EQ(loja.Nlanc(), "555");
        const auto enviados = loja.banco.comandos(loja.dm.Conexao.threadId());
        EXPECT_EQ(std::find(enviados.begin(), enviados.end(), "truncate table nlanc"), enviados.end());
    } else {
        EXPECT_EQ(naAbertura, "(nothing raised)");
        EXPECT_EQ(naAtualizacao, "(nothing raised)");
        EXPECT_EQ(loja.Nlanc(), "700");
        ASSERT_EQ(loja.registro.avisos().size(), 1U);
        EXPECT_TRUE(Contem(loja.registro.avisos()[0], arquivo.string() + " não é um registro de ajuste da Nlanc legível"))
            << loja.registro.avisos()[0];
        EXPECT_TRUE(Contem(loja.registro.avisos()[0], "ele fica como está")) << loja.registro.avisos()[0];
    }
    EXPECT_EQ(Bytes(arquivo), c.conteudo);
}

INSTANTIATE_TEST_SUITE_P(, DiarioIlegivel, ::testing::ValuesIn(kIlegiveis), PelaDescricao());
