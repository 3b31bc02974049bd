// The window pointed at one database, then at another, then at the first again, with the first
// one's NLanc adjustment left half done.
#include "JanelaDeTeste.h"
#include "Tabelas.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Icone = TCaixasDeMensagem::Icone;
using Resposta = TCaixasDeMensagem::Resposta;

// The user's data folder (XDG_DATA_HOME) of this test alone, so that what the window keeps
// there is seen and nothing another test left matters.
class DadosDoUsuarioProprios {
public:
    DadosDoUsuarioProprios()
    {
        if (const char* valor = std::getenv("XDG_DATA_HOME"))
            antes_ = valor;
        setenv("XDG_DATA_HOME", dir.caminho().c_str(), 1);
    }
    ~DadosDoUsuarioProprios()
    {
        if (antes_)
            setenv("XDG_DATA_HOME", antes_->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    fs::path pasta() const { return dir.caminho() / "quorvel"; }

    DiretorioTemporario dir;

private:
    std::optional<std::string> antes_;
};

// Every journal file (quorvel-nlanc…) in the folders.
std::vector<fs::path> Diarios(const std::vector<fs::path>& pastas)
{
    std::vector<fs::path> saida;
    for (const fs::path& pasta : pastas) {
        std::error_code erro;
        for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
            if (it->path().filename().string().rfind("quorvel-nlanc", 0) == 0)
                saida.push_back(it->path());
        }
    }
    return saida;
}

std::string Bytes(const fs::path& arquivo)
{
    std::ifstream entrada(arquivo, std::ios::binary);
    std::ostringstream bytes;
    bytes << entrada.rdbuf();
    return bytes.str();
}

void CriarLoja(BancoDeTeste& banco, const std::string& nlanc, const std::string& maiorNumlanc)
{
    banco.exec(kTabelasBase);
    banco.exec({ kCriaNlanc, "insert into nlanc values (" + nlanc + ")", kCriaMovment,
        "insert into movment values (" + maiorNumlanc + ", 1)" });
}

// "Atualizar NLanc" ticked, "Sim" to the question, and the run to its end.
void AtualizarComNlanc(JanelaDeTeste& j)
{
    j.caixas.respostas = { Resposta::Sim };
    j.janela->chkNumlanc->setChecked(true);
    FechaNaoEncontradas modais;
    ASSERT_TRUE(Atualizar(*j.janela));
}

} // namespace

TEST(DiarioNlanc, TheWindowPointedAtAnotherDatabaseKeepsTheFirstOnesRowsUntilItIsPointedBack)
{
    DadosDoUsuarioProprios dados;
    BancoDeTeste a;
    BancoDeTeste b;
    CriarLoja(a, "555", "700");
    CriarLoja(b, "321", "900");
    DiretorioTemporario pasta;
    const auto apontarPara = [&](const BancoDeTeste& banco) {
        const ConnectionSettings s = banco.settings();
        return pasta.escrever("sistema_vora.ini", ArquivoIni(s, s.password, "1"));
    };
    const std::vector<fs::path> pastas = { pasta.caminho(), dados.pasta() };
    const std::string host = a.settings().host;

    // A's adjustment: the TRUNCATE runs, then neither the new counter nor the old rows go in.
    fs::path doA;
    {
        JanelaDeTeste j(apontarPara(a), a.settings().port);
        ASSERT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();
        a.exec({ "create trigger recusa before insert on nlanc for each row signal sqlstate '45000'"
                 " set message_text = 'recusada'" });
        AtualizarComNlanc(j);
        ASSERT_EQ(j.caixas.mostradas.size(), 2U) << j.textosDasCaixas().join("|").toStdString();
        EXPECT_EQ(j.caixas.mostradas[1].icone, Icone::Parar);
        const std::string relatorio = j.caixas.mostradas[1].texto.toStdString();
        EXPECT_NE(relatorio.find("A tabela nlanc ficou vazia e não pôde ser restaurada"), std::string::npos) << relatorio;
        const auto diarios = Diarios(pastas);
        ASSERT_EQ(diarios.size(), 1U);
        doA = diarios[0];
        EXPECT_EQ(doA.parent_path(), pasta.caminho());
        EXPECT_NE(relatorio.find("Elas estão guardadas em " + doA.string() + " "), std::string::npos) << relatorio;
    }
    a.exec({ "drop trigger recusa" });
    EXPECT_EQ(a.valor("select count(*) from nlanc"), "0");
    const std::string bytesDoA = Bytes(doA);

    // Pointed at B: told at start-up and again by the run, which adjusts B and goes on.
    {
        JanelaDeTeste j(apontarPara(b), b.settings().port);
        ASSERT_EQ(j.caixas.mostradas.size(), 1U) << j.textosDasCaixas().join("|").toStdString();
        const std::string aviso = j.caixas.mostradas[0].texto.toStdString();
        const std::string nomeiaOsDois = "é do banco " + a.nome() + " em " + host + ", não do banco " + b.nome() + " em "
            + host + ", o configurado agora";
        EXPECT_NE(aviso.find(nomeiaOsDois), std::string::npos) << aviso;
        EXPECT_NE(aviso.find("abra o Quorvel configurado para o banco " + a.nome()), std::string::npos) << aviso;
        AtualizarComNlanc(j);
        ASSERT_EQ(j.caixas.mostradas.size(), 3U) << j.textosDasCaixas().join("|").toStdString();
        EXPECT_EQ(j.caixas.mostradas[1].texto, QString("Deseja Realmente Ajustar a Nlanc?"));
        EXPECT_NE(j.caixas.mostradas[2].texto.toStdString().find(nomeiaOsDois), std::string::npos);
        EXPECT_EQ(j.memo().mid(0, 3), QStringList({ "Alteração de Nlanc concluída.", "", "Iniciando atualização de registros..." }));
        EXPECT_EQ(j.memo().back(), QString("Atualização concluída."));
    }
    EXPECT_EQ(b.valor("select group_concat(nlanc_id) from nlanc"), "900");
    EXPECT_EQ(Diarios(pastas), std::vector { doA });
    EXPECT_EQ(Bytes(doA), bytesDoA);

    // Pointed at A again: its rows come back at start-up.
    JanelaDeTeste j(apontarPara(a), a.settings().port);
    ASSERT_EQ(j.caixas.mostradas.size(), 1U) << j.textosDasCaixas().join("|").toStdString();
    EXPECT_EQ(j.caixas.mostradas[0].texto.toStdString(),
        "Um ajuste da Nlanc foi interrompido antes de terminar (o programa ou o servidor parou). A tabela nlanc estava "
        "vazia e foi restaurada com nlanc_id = 555");
    EXPECT_EQ(a.valor("select group_concat(nlanc_id) from nlanc"), "555");
    EXPECT_EQ(Diarios(pastas), std::vector<fs::path> {});
}
