#include "AberturaDaAtualizacao.h"
#include "Casos.h"
#include "DesfechoDaAtualizacao.h"
#include "FilialDaAtualizacao.h"
#include "FimDaAtualizacao.h"

#include <string>

namespace {

struct Caso {
    const char* descricao;
    DesfechoDaAtualizacao desfecho;
    std::string fim;
    std::string json;
    int codigoDeSaida;
};

const Caso kCasos[] = {
    { "completed", DesfechoDaAtualizacao::Concluida, "concluída", "concluida", 0 },
    { "stopped on request", DesfechoDaAtualizacao::Parada, "parada a pedido", "parada", 130 },
    { "an error during the run", DesfechoDaAtualizacao::Falhou, "interrompida por erro", "erro", 5 },
    { "refused by the branch check", DesfechoDaAtualizacao::FilialRecusada, "recusada: filial não encontrada",
        "filial_recusada", 3 },
    { "no connection", DesfechoDaAtualizacao::SemConexao, "sem conexão com o servidor", "sem_conexao", 4 },
    { "an error before the run", DesfechoDaAtualizacao::NaoIniciada, "não iniciada: erro antes de começar",
        "nao_iniciada", 5 },
};

class UmDesfecho : public ::testing::TestWithParam<Caso> {};

} // namespace

TEST_P(UmDesfecho, EachOutcomeHasOneRecordEndOneJsonFieldAndOneExitStatus)
{
    const Caso& caso = GetParam();
    const auto& sentido = SentidoDe(caso.desfecho);
    EXPECT_EQ(sentido.fim, caso.fim);
    EXPECT_EQ(sentido.json, caso.json);
    EXPECT_EQ(sentido.codigoDeSaida, caso.codigoDeSaida);
}

INSTANTIATE_TEST_SUITE_P(Desfechos, UmDesfecho, ::testing::ValuesIn(kCasos), PelaDescricao());

TEST(DesfechoAntesDaAtualizacao, TheErrorsTypeSaysWhetherTheBranchWasRefusedOrTheLinkNeverMadeWhateverItsText)
{
    EXPECT_EQ(DesfechoAntesDaAtualizacao(ErroFilialRecusada()), DesfechoDaAtualizacao::FilialRecusada);
    EXPECT_EQ(DesfechoAntesDaAtualizacao(ErroGeral(kFilialNaoEncontrada)), DesfechoDaAtualizacao::NaoIniciada);
    EXPECT_EQ(DesfechoAntesDaAtualizacao(ErroSemConexao(2003, "Can't connect")), DesfechoDaAtualizacao::SemConexao);
    EXPECT_EQ(DesfechoAntesDaAtualizacao(ErroDoServidor(2003, "Can't connect")), DesfechoDaAtualizacao::NaoIniciada);
}

TEST(EncerrarAtualizacao, APreviewTriesNoRecordAndOneWithAFailedTableDidNotComplete)
{
    ResumoDaAtualizacao previa;
    previa.previa = true;
    previa.tabelas.push_back({ "clientes", ContadorDaTabela::Situacao::Falhou, {}, {}, {}, 0, "erro" });
    const FimDaAtualizacao fim = EncerrarAtualizacao(previa, DesfechoDaAtualizacao::Concluida, {}, {});
    EXPECT_EQ(fim.codigoDeSaida, CodigoDeSaida::Erro);
    EXPECT_FALSE(fim.registro);
    EXPECT_EQ(fim.falhaDoRegistro, "");
    EXPECT_EQ(previa.desfecho, DesfechoDaAtualizacao::Concluida);
}

TEST(EncerrarAtualizacao, ARunKeepsItsOutcomeAndErrorAndSaysWhyNoFolderTookItsRecord)
{
    ResumoDaAtualizacao resumo;
    const FimDaAtualizacao fim = EncerrarAtualizacao(resumo, DesfechoDaAtualizacao::Falhou, "Lock wait timeout", {});
    EXPECT_EQ(fim.codigoDeSaida, CodigoDeSaida::Erro);
    EXPECT_FALSE(fim.registro);
    EXPECT_NE(fim.falhaDoRegistro, "");
    EXPECT_EQ(resumo.desfecho, DesfechoDaAtualizacao::Falhou);
    EXPECT_EQ(resumo.erro, "Lock wait timeout");
}
