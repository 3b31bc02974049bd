// A stop asked while the NLanc adjustment is between its TRUNCATE and its REPLACE: nothing cuts
// that block short, the window and quorvel-cli say so while it finishes, and an error the block
// ends with is the run's outcome, not a plain stop.
#include "Confiabilidade.h"
#include "Casos.h"
#include "Console.h"
#include "Espera.h"
#include "Json.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace {

using Icone = TCaixasDeMensagem::Icone;
using Resposta = TCaixasDeMensagem::Resposta;

// The REPLACE into nlanc (its only insert) waits 2 s in a trigger, after the TRUNCATE: the stop
// comes then. A local variable keeps the REPLACE's text in the processlist.
constexpr const char* kReplaceDemorado
    = "create trigger espera before insert on nlanc for each row begin declare espera int default sleep(2); end";
// The same, and then refused; so is each row put back after it, and nlanc stays empty.
constexpr const char* kReplaceRecusado = "create trigger espera before insert on nlanc for each row begin "
                                         "declare espera int default sleep(2); "
                                         "signal sqlstate '45000' set message_text = 'bloqueado'; end";

const QString kAvisoDoFim
    = QStringLiteral("Terminando o ajuste da Nlanc, que não pode ser interrompido.\nO Quorvel fecha em seguida…");

struct Caso {
    const char* descricao;
    const char* gatilho;
    const char* nlanc; // the rows of nlanc after: group_concat(nlanc_id), "" for none
    const char* fim;   // the record's end
    bool erro;
};

const Caso kCasos[] = {
    { "the block completes and the run stops after it", kReplaceDemorado, "88", "Fim: parada a pedido", false },
    { "the block ends with nlanc empty and its rows in the journal", kReplaceRecusado, "", "Fim: interrompida por erro",
        true },
};

bool ReplaceEsperando(BancoDeTeste& banco)
{
    return banco.valor("select count(*) from information_schema.processlist where db = '" + banco.nome()
               + "' and info like 'replace into nlanc%' and state = 'User sleep'")
        == "1";
}

QLabel* AvisoDoFimVisivel()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "AvisoDeTermino" && w->isVisible())
            return qobject_cast<QLabel*>(w);
    }
    return nullptr;
}

std::string Nlanc(BancoDeTeste& banco)
{
    return banco.valor("select ifnull(group_concat(nlanc_id), '') from nlanc");
}

// The error of the block that could neither write the new counter nor put the old one back.
void EhOErroDaNlancVazia(const std::string& erro)
{
    EXPECT_EQ(erro.rfind("bloqueado\n", 0), 0U) << erro;
    EXPECT_TRUE(Contem(erro, "A tabela nlanc ficou vazia e não pôde ser restaurada")) << erro;
    EXPECT_TRUE(Contem(erro, "Linhas anteriores de nlanc: nlanc_id = 5.\nElas estão guardadas em ")) << erro;
}

class ParadaNoAjusteDaJanela : public ::testing::TestWithParam<Caso> {};
class ParadaNoAjusteDoConsole : public ::testing::TestWithParam<Caso> {};

} // namespace

TEST_P(ParadaNoAjusteDaJanela, ClosingDuringTheNlancBlockSaysSoWaitsForItAndKeepsItsError)
{
    const Caso& c = GetParam();
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    banco.exec({ c.gatilho });
    JanelaDeTeste j(banco);
    ASSERT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();
    j.caixas.respostas = { Resposta::Sim };
    j.janela->chkNumlanc->setChecked(true);
    QSignalSpy fim(j.janela.get(), &TFMain::AtualizacaoTerminada);
    j.janela->BtnAtualizar->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReplaceEsperando(banco); }, 15000)) << "the REPLACE never waited";

    j.janela->close();
    EXPECT_TRUE(j.janela->isVisible()) << "the block is waited for";
    QLabel* aviso = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (aviso = AvisoDoFimVisivel()) != nullptr; }, 1000))
        << "nothing says what the window waits for";
    EXPECT_EQ(aviso->text(), kAvisoDoFim);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !j.janela->isVisible(); }, 20000)) << "the window never closed";
    EXPECT_EQ(fim.size(), 1);
    EXPECT_EQ(AvisoDoFimVisivel(), nullptr);
    EXPECT_EQ(Nlanc(banco), c.nlanc);
    EXPECT_EQ(banco.valor("select group_concat(sequencia order by nome_arquivo) from sequenciador"), "1,900")
        << "no table after the block";

    // The question, then the error's report: the window tells it before it goes.
    ASSERT_EQ(j.caixas.mostradas.size(), c.erro ? 2U : 1U) << j.textosDasCaixas().join("|").toStdString();
    EXPECT_EQ(j.caixas.mostradas[0].texto, QString("Deseja Realmente Ajustar a Nlanc?"));
    if (c.erro) {
        EXPECT_EQ(j.caixas.mostradas[1].icone, Icone::Parar);
        EhOErroDaNlancVazia(j.caixas.mostradas[1].texto.toStdString());
    }
    const auto registros = j.registros();
    ASSERT_EQ(registros.size(), 1U);
    const std::string registro = LerArquivo(registros[0]);
    EXPECT_TRUE(Contem(registro, std::string(c.fim) + "\r\n")) << registro;
    EXPECT_EQ(Contem(registro, "Erro: bloqueado\r\n  A tabela nlanc ficou vazia"), c.erro) << registro;
}

INSTANTIATE_TEST_SUITE_P(, ParadaNoAjusteDaJanela, ::testing::ValuesIn(kCasos), PelaDescricao());

TEST_P(ParadaNoAjusteDoConsole, CtrlCDuringTheNlancBlockSaysSoWaitsForItAndKeepsItsError)
{
    const Caso& c = GetParam();
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    banco.exec({ c.gatilho });
    ConsoleDeTeste console(banco);

    auto filho = console.Iniciar({ "--nlanc", "--json" });
    ASSERT_TRUE(EsperarAte([&] { return ReplaceEsperando(banco); }, std::chrono::seconds(15)))
        << "the REPLACE never waited";
    filho->Sinal(SIGINT);
    EXPECT_TRUE(filho->EsperarNosErros(
        "quorvel-cli: o ajuste da Nlanc já começou (TRUNCATE e REPLACE) e não pode ser interrompido; "
        "a parada vem quando ele terminar...\n",
        2000));
    const Saida s = filho->Esperar();

    EXPECT_EQ(s.codigo, c.erro ? 5 : 130) << s.erros;
    EXPECT_EQ(Nlanc(banco), c.nlanc);
    const Json j = Json::Ler(s.saida);
    EXPECT_EQ(j["desfecho"].texto, c.erro ? "erro" : "parada");
    EXPECT_EQ(j["codigo_de_saida"].inteiro(), s.codigo);
    EXPECT_EQ(Contem(s.erros, "quorvel-cli: parada a pedido (Ctrl+C)\n"), !c.erro) << s.erros;
    if (c.erro) {
        EhOErroDaNlancVazia(j["erro"].texto);
        EXPECT_TRUE(Contem(s.erros, "quorvel-cli: bloqueado\nA tabela nlanc ficou vazia")) << s.erros;
    } else {
        EXPECT_TRUE(j["erro"].nulo());
        EXPECT_EQ(j["nlanc"]["situacao"].texto, "ajustada");
    }
    const auto registros = console.Registros();
    ASSERT_EQ(registros.size(), 1U) << s.erros;
    const std::string registro = LerArquivo(registros[0]);
    EXPECT_TRUE(Contem(registro, std::string(c.fim) + "\r\n")) << registro;
    EXPECT_EQ(Contem(registro, "Erro: bloqueado\r\n  A tabela nlanc ficou vazia"), c.erro) << registro;
}

INSTANTIATE_TEST_SUITE_P(, ParadaNoAjusteDoConsole, ::testing::ValuesIn(kCasos), PelaDescricao());
