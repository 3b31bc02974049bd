// An NLanc adjustment killed between its TRUNCATE and its REPLACE, server or program, and the
// next start of the program, which finds the journal beside its settings file.
#include "Confiabilidade.h"
#include "Casos.h"
#include "DiarioNlanc.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

#ifndef QUORVEL_EXECUCAO_INTERROMPIVEL
#error "QUORVEL_EXECUCAO_INTERROMPIVEL must be defined by the build"
#endif

namespace {

namespace fs = std::filesystem;
using Icone = TCaixasDeMensagem::Icone;
using Resposta = TCaixasDeMensagem::Resposta;

// nlanc at 555; the adjustment of branch 1 writes 700.
const std::vector<std::string> kNlancEMovimento = {
    kCriaNlanc,
    "insert into nlanc values (555)",
    kCriaMovment,
    "insert into movment values (650, 1), (700, 1), (680, 1), (990, 2)",
};

// The REPLACE is the only insert into nlanc: its trigger holds it after the TRUNCATE. A
// local variable keeps the REPLACE's text in the processlist (a DO or SET @ would show its own).
constexpr const char* kReplaceEspera = "create trigger espera before insert on nlanc for each row begin "
                                       "declare espera int default sleep(30); end";
// The server polls a sleeping session's client every 5 s; once it is gone the sleep ends early
// and the REPLACE would go on: this one fails then, as a REPLACE the dying program never sent.
constexpr const char* kReplaceCortado = "create trigger espera before insert on nlanc for each row begin "
                                        "declare inicio datetime(6) default sysdate(6); "
                                        "declare espera int default sleep(30); "
                                        "if sysdate(6) < inicio + interval 29 second then "
                                        "signal sqlstate '45000' set message_text = 'REPLACE cortado'; end if; end";

const std::string kInterrompido
    = "Um ajuste da Nlanc foi interrompido antes de terminar (o programa ou o servidor parou). ";

std::string Textos(const JanelaDeTeste& programa)
{
    return programa.textosDasCaixas().join("\n").toStdString();
}

// The session whose REPLACE into nlanc is held by the trigger; 0 while there is none.
unsigned long SessaoDoReplace(Connection& admin, const std::string& banco)
{
    const ResultRows r = admin.query("select id from information_schema.processlist where db = '" + banco
        + "' and info like 'replace into nlanc%' and state = 'User sleep'");
    return r.rows.empty() ? 0 : static_cast<unsigned long>(r.rows[0][0].toInt64());
}

bool SessaoExiste(Connection& admin, unsigned long id)
{
    return admin.query("select count(*) from information_schema.processlist where id = " + std::to_string(id))
               .rows.at(0)
               .at(0)
               .toInt64()
        > 0;
}

// The journals set aside beside the settings file.
std::vector<fs::path> GuardadosAParte(const fs::path& diario)
{
    std::vector<fs::path> saida;
    for (const auto& e : fs::directory_iterator(diario.parent_path())) {
        if (e.path().filename().string().rfind(diario.filename().string() + ".", 0) == 0)
            saida.push_back(e.path());
    }
    return saida;
}

enum class Morto { Servidor, Programa };

struct Caso {
    const char* descricao;
    Morto morto;
    const char* gatilho;
    bool nlancPreenchidaAntes; // a till wrote 900 before the program was opened again
    const char* nlancNaAbertura;
    bool guardadoAParte; // else restored and removed
};

class Interrupcoes : public ::testing::TestWithParam<Caso> {};

const Caso kCasos[] = {
    { "servidor morto", Morto::Servidor, kReplaceEspera, false, "555", false },
    { "programa morto antes do REPLACE", Morto::Programa, kReplaceCortado, false, "555", false },
    // The REPLACE already on the server commits without the program: the new row, kept.
    { "programa morto com o REPLACE no servidor", Morto::Programa, kReplaceEspera, false, "700", true },
    { "servidor morto, nlanc preenchida antes da abertura", Morto::Servidor, kReplaceEspera, true, "900", true },
};

} // namespace

// Each row: the run started, held in its REPLACE, killed; then the program opened again.
TEST_P(Interrupcoes, KilledBetweenTruncateAndReplaceTheNextStartRestoresOrKeepsTheJournal)
{
    const Caso& c = GetParam();
    std::vector<std::string> tabelas = kTabelasDaAtualizacao;
    tabelas.insert(tabelas.end(), kNlancEMovimento.begin(), kNlancEMovimento.end());
    ServidorPrivado servidor;
    const ConnectionSettings s = CriarBanco(servidor, tabelas);
    auto admin = std::make_unique<Connection>();
    admin->open(s);
    admin->execute(c.gatilho);
    const auto sequenciadorAntes = Conteudo(*admin, { "sequenciador" });

    DiretorioTemporario pasta;
    const fs::path ini = pasta.escrever("sistema_vora.ini", ArquivoIni(s, s.password, "1"));
    const fs::path diario = ArquivoDoDiarioNlanc(pasta.caminho(), s.host, s.database);

    std::unique_ptr<JanelaDeTeste> primeiro;
    std::unique_ptr<QSignalSpy> fim;
    QProcess execucao;
    if (c.morto == Morto::Servidor) {
        primeiro = std::make_unique<JanelaDeTeste>(ini, s.port);
        ASSERT_TRUE(primeiro->caixas.mostradas.empty()) << Textos(*primeiro);
        primeiro->caixas.respostas = { Resposta::Sim };
        primeiro->janela->chkNumlanc->setChecked(true);
        fim = std::make_unique<QSignalSpy>(primeiro->janela.get(), &TFMain::AtualizacaoTerminada);
        primeiro->janela->BtnAtualizar->click();
    } else {
        execucao.start(QUORVEL_EXECUCAO_INTERROMPIVEL,
            { QString::fromStdString(s.host), QString::number(s.port), QString::fromStdString(s.user),
                QString::fromStdString(s.password), QString::fromStdString(s.database),
                QString::fromStdString(pasta.caminho().string()) });
        ASSERT_TRUE(execucao.waitForStarted(5000)) << execucao.errorString().toStdString();
    }
    unsigned long sessao = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sessao = SessaoDoReplace(*admin, s.database)) != 0; }, 15000))
        << "the REPLACE never reached its trigger";
    // nlanc is empty now and locked by the run: its old rows are on disk only.
    ASSERT_TRUE(fs::exists(diario));

    if (c.morto == Morto::Servidor) {
        servidor.Matar();
        ASSERT_TRUE(fim->wait(20000)) << "the run hangs after the server died";
        ASSERT_EQ(primeiro->caixas.mostradas.size(), 2U) << Textos(*primeiro);
        const auto relatorio = primeiro->caixas.mostradas[1];
        EXPECT_EQ(relatorio.icone, Icone::Parar);
        EXPECT_TRUE(relatorio.texto.contains("A tabela nlanc ficou vazia e não pôde ser restaurada"))
            << relatorio.texto.toStdString();
        const std::string fimDoRelatorio = "Linhas anteriores de nlanc: nlanc_id = 555.\nElas estão guardadas em "
            + diario.string() + " e serão restauradas quando o Quorvel for aberto de novo.";
        EXPECT_TRUE(relatorio.texto.endsWith(QString::fromStdString(fimDoRelatorio))) << relatorio.texto.toStdString();
        // The technician closes it and brings the server back.
        primeiro.reset();
        servidor.Iniciar();
        admin = std::make_unique<Connection>();
        admin->open(s);
    } else {
        execucao.kill();
        ASSERT_TRUE(execucao.waitForFinished(5000));
        EXPECT_EQ(execucao.exitStatus(), QProcess::CrashExit);
        // Its session keeps the update lock until the server ends it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !SessaoExiste(*admin, sessao); }, 25000))
            << "the dead program's session stays";
    }
    EXPECT_TRUE(fs::exists(diario));
    admin->execute("drop trigger espera");
    if (c.nlancPreenchidaAntes)
        admin->execute("insert into nlanc values (900)");

    JanelaDeTeste abertura(ini, s.port);
    const std::string nlanc = c.nlancNaAbertura;
    ASSERT_EQ(abertura.caixas.mostradas.size(), 1U) << Textos(abertura);
    const auto aviso = abertura.caixas.mostradas[0];
    EXPECT_EQ(aviso.icone, Icone::Nenhum);
    EXPECT_EQ(aviso.titulo, QString("Quorvel"));
    const auto guardados = GuardadosAParte(diario);
    if (c.guardadoAParte) {
        ASSERT_EQ(guardados.size(), 1U);
        EXPECT_EQ(aviso.texto.toStdString(),
            kInterrompido + "A tabela nlanc já tem nlanc_id = " + nlanc + " e não foi alterada. As linhas de "
                "antes do ajuste (nlanc_id = 555) foram guardadas em " + guardados[0].string());
    } else {
        EXPECT_TRUE(guardados.empty());
        EXPECT_EQ(aviso.texto.toStdString(),
            kInterrompido + "A tabela nlanc estava vazia e foi restaurada com nlanc_id = 555");
    }
    EXPECT_FALSE(fs::exists(diario));
    // Old rows or the new one, never none; the run stopped before any sequencer entry.
    EXPECT_EQ(Conteudo(*admin, { "nlanc" }), std::vector<std::string> { "nlanc: " + nlanc });
    EXPECT_EQ(Conteudo(*admin, { "sequenciador" }), sequenciadorAntes);

    // Nothing is left locked: the next adjustment runs through.
    FechaNaoEncontradas modais;
    abertura.caixas.respostas = { Resposta::Sim };
    abertura.janela->chkNumlanc->setChecked(true);
    ASSERT_TRUE(Atualizar(*abertura.janela));
    EXPECT_EQ(abertura.caixas.mostradas.size(), 2U) << Textos(abertura);
    EXPECT_EQ(Conteudo(*admin, { "nlanc" }), std::vector<std::string> { "nlanc: 700" });
    EXPECT_EQ(Conteudo(*admin, { "sequenciador" }),
        (std::vector<std::string> { "sequenciador: clientes 4", "sequenciador: dependentes 7" }));
}

INSTANTIATE_TEST_SUITE_P(, Interrupcoes, ::testing::ValuesIn(kCasos), PelaDescricao());
