// quorvel-cli and the NLanc journal: pointed at another database meanwhile, and beside a
// settings file whose folder cannot be written.
#include "Console.h"
#include "DiarioNlanc.h"
#include "Json.h"
#include "Tabelas.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const kRecusaInsercoes
    = "create trigger recusa before insert on nlanc for each row signal sqlstate '45000' set message_text = 'recusada'";

void ApontarPara(const ConsoleDeTeste& console, const BancoDeTeste& banco)
{
    const ConnectionSettings s = banco.settings();
    console.dir.escrever("sistema_vora.ini", ArquivoIni(s, s.password, "1"));
}

// The file named after "Elas estão guardadas em " in an error.
fs::path Guardadas(const std::string& erros)
{
    const std::string antes = "Elas estão guardadas em ";
    const auto inicio = erros.find(antes);
    const auto fim = erros.find(" e serão restauradas", inicio);
    if (inicio == std::string::npos || fim == std::string::npos)
        return {};
    return erros.substr(inicio + antes.size(), fim - inicio - antes.size());
}

// quorvel-cli with its own folder (that of its settings file) read-only, as a program folder the
// technician's account cannot write: a read-only mount of it for root, who writes anywhere else,
// its mode for anyone else.
Saida RodarSemGravarNaPasta(const ConsoleDeTeste& console, const std::vector<std::string>& argumentos)
{
    const std::vector<std::pair<std::string, std::string>> ambiente = { { "XDG_DATA_HOME", console.dadosDoUsuario.string() } };
    if (geteuid() != 0) {
        chmod(console.dir.caminho().c_str(), 0555);
        const Saida s = Rodar(console.programa, argumentos, ambiente);
        chmod(console.dir.caminho().c_str(), 0755);
        return s;
    }
    std::vector<std::string> comando = { "-m", "--propagation", "private", "sh", "-c",
        "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && exec \"$@\"", "sh",
        console.dir.caminho().string(), console.programa.string() };
    comando.insert(comando.end(), argumentos.begin(), argumentos.end());
    return Rodar("/usr/bin/unshare", comando, ambiente);
}

} // namespace

TEST(ConsoleDiarioNlanc, AnotherDatabasesJournalIsKeptUntilQuorvelCliIsPointedAtItsDatabaseAgain)
{
    BancoDeTeste a;
    BancoDeTeste b;
    a.exec(kBancoDeExemplo);
    b.exec(kBancoDeExemplo);
    b.exec({ "update nlanc set nlanc_id = 7", "insert into movment values (120, 1)" });
    ConsoleDeTeste console(a);
    const std::string host = a.settings().host;

    // A's adjustment left half done: nlanc empty, its rows in the journal only.
    a.exec({ kRecusaInsercoes });
    const Saida metade = console.Rodar({ "--nlanc" });
    EXPECT_EQ(metade.codigo, 5) << metade.erros;
    EXPECT_TRUE(Contem(metade.erros, "A tabela nlanc ficou vazia e não pôde ser restaurada")) << metade.erros;
    a.exec({ "drop trigger recusa" });
    const fs::path doA = Guardadas(metade.erros);
    ASSERT_EQ(console.Diarios(), std::vector { doA }) << metade.erros;
    const std::string bytesDoA = LerArquivo(doA);

    // Pointed at B: the adjustment and the tables' run go ahead; A's journal is named, not touched.
    ApontarPara(console, b);
    const Saida emB = console.Rodar({ "--nlanc", "--json" });
    ASSERT_EQ(emB.codigo, 0) << emB.erros;
    const std::string nomeiaOsDois = "é do banco " + a.nome() + " em " + host + ", não do banco " + b.nome() + " em "
        + host + ", o configurado agora";
    EXPECT_TRUE(Contem(emB.erros, "quorvel-cli: aviso: Um ajuste da Nlanc foi interrompido")) << emB.erros;
    EXPECT_TRUE(Contem(emB.erros, nomeiaOsDois)) << emB.erros;
    const Json j = Json::Ler(emB.saida);
    EXPECT_EQ(j["nlanc"]["situacao"].texto, "ajustada");
    EXPECT_EQ(j["nlanc"]["valor_novo"].inteiro(), 120);
    ASSERT_FALSE(j["avisos"].lista.empty());
    EXPECT_TRUE(Contem(j["avisos"][0].texto, nomeiaOsDois)) << j["avisos"][0].texto;
    EXPECT_EQ(b.valor("select group_concat(nlanc_id) from nlanc"), "120");
    EXPECT_EQ(console.Diarios(), std::vector { doA });
    EXPECT_EQ(LerArquivo(doA), bytesDoA);

    // Pointed at A again: its rows come back before anything else.
    ApontarPara(console, a);
    const Saida emA = console.Rodar({});
    ASSERT_EQ(emA.codigo, 0) << emA.erros;
    EXPECT_TRUE(Contem(emA.erros,
        "quorvel-cli: aviso: Um ajuste da Nlanc foi interrompido antes de terminar (o programa ou o servidor parou). "
        "A tabela nlanc estava vazia e foi restaurada com nlanc_id = 5\n"))
        << emA.erros;
    EXPECT_EQ(a.valor("select group_concat(nlanc_id) from nlanc"), "5");
    EXPECT_EQ(console.Diarios(), std::vector<fs::path> {});
}

TEST(ConsoleDiarioNlanc, WhereTheSettingsFolderCannotBeWrittenTheJournalGoesToTheUsersDataFolderAndIsFoundThere)
{
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    ConsoleDeTeste console(banco);
    // Out of the folder that cannot be written.
    DiretorioTemporario dados;
    console.dadosDoUsuario = dados.caminho();

    // The adjustment is not refused for want of a folder, and leaves nothing behind.
    const Saida completa = RodarSemGravarNaPasta(console, { "--nlanc" });
    ASSERT_EQ(completa.codigo, 0) << completa.erros;
    EXPECT_EQ(banco.valor("select group_concat(nlanc_id) from nlanc"), "88");
    EXPECT_EQ(console.Diarios(), std::vector<fs::path> {});

    // Left half done there, its rows are in the user's data folder.
    banco.exec({ "update nlanc set nlanc_id = 5", kRecusaInsercoes });
    const Saida metade = RodarSemGravarNaPasta(console, { "--nlanc" });
    EXPECT_EQ(metade.codigo, 5) << metade.erros;
    const fs::path arquivo = Guardadas(metade.erros);
    EXPECT_EQ(arquivo.parent_path(), console.dadosDoUsuario / "quorvel") << metade.erros;
    EXPECT_EQ(console.Diarios(), std::vector { arquivo });
    banco.exec({ "drop trigger recusa" });

    // The next start looks there too, the folder beside the settings file writable again or not.
    const Saida depois = RodarSemGravarNaPasta(console, {});
    ASSERT_EQ(depois.codigo, 0) << depois.erros;
    EXPECT_TRUE(Contem(depois.erros, "A tabela nlanc estava vazia e foi restaurada com nlanc_id = 5\n")) << depois.erros;
    EXPECT_EQ(banco.valor("select group_concat(nlanc_id) from nlanc"), "5");
    EXPECT_EQ(console.Diarios(), std::vector<fs::path> {});
}

// One store's journal cut short beside the settings file: another database's run goes on and
// names it; its own database's run stops before anything, naming it; the file stays.
TEST(ConsoleDiarioNlanc, AnUnreadableJournalStopsOnlyItsOwnDatabasesRun)
{
    BancoDeTeste a;
    BancoDeTeste b;
    a.exec(kBancoDeExemplo);
    b.exec(kBancoDeExemplo);
    ConsoleDeTeste console(b);
    const std::string cortado = "Quorvel: linhas de nlanc antes do ajuste\nservidor=x\nbanco=y\n";
    const fs::path doA = console.dir.escrever(
        ArquivoDoDiarioNlanc({}, a.settings().host, a.nome()).filename().string(), cortado);
    const std::string ilegivel = doA.string() + " não é um registro de ajuste da Nlanc legível.";

    const Saida emB = console.Rodar({ "--nlanc" });
    ASSERT_EQ(emB.codigo, 0) << emB.erros;
    EXPECT_TRUE(Contem(emB.erros, "quorvel-cli: aviso: O arquivo " + ilegivel)) << emB.erros;
    EXPECT_EQ(b.valor("select group_concat(nlanc_id) from nlanc"), "88");

    ApontarPara(console, a);
    const auto antes = ConteudoDosContadores(a);
    const Saida emA = console.Rodar({ "--nlanc" });
    EXPECT_NE(emA.codigo, 0) << emA.erros;
    EXPECT_TRUE(Contem(emA.erros, ilegivel + " Pelo nome, ele é um registro de ajuste da Nlanc do banco " + a.nome()))
        << emA.erros;
    EXPECT_EQ(ConteudoDosContadores(a), antes);
    EXPECT_EQ(console.Diarios(), std::vector { doA });
    EXPECT_EQ(LerArquivo(doA), cortado);
}
