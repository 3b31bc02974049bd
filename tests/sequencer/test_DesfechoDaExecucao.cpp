/*
 * Checks how the outcome of a run is reported when it ends. One table-driven test reads the
 * record's closing text, the JSON value and the exit status from the outcome's entry. The others
 * cover the steps around it: DesfechoAntesDaAtualizacao turns an error raised before the run into
 * an outcome, and EncerrarAtualizacao writes the outcome and error into the report and returns the
 * exit status with the fate of the record.
 */
#include "AberturaDaAtualizacao.h"
#include "Casos.h"
#include "DesfechoDaExecucao.h"
#include "FilialDaExecucao.h"
#include "FimDaAtualizacao.h"

#include <string>

namespace {

struct Caso {
    const char* descricao;
    DesfechoDaExecucao desfecho;
    std::string fim;
    std::string json;
    int codigoDeSaida;
};

// Falhou and NaoIniciada share exit status 5, so only the text and the JSON value tell an error
// during the run from one before it.
const Caso kCasos[] = {
    { "completed", DesfechoDaExecucao::Concluida, "concluída", "concluida", 0 },
    { "stopped on request", DesfechoDaExecucao::Parada, "parada a pedido", "parada", 130 },
    { "an error during the run", DesfechoDaExecucao::Falhou, "interrompida por erro", "erro", 5 },
    { "refused by the branch check", DesfechoDaExecucao::FilialRecusada, "recusada: filial não encontrada",
        "filial_recusada", 3 },
    { "no connection", DesfechoDaExecucao::SemConexao, "sem conexão com o servidor", "sem_conexao", 4 },
    { "an error before the run", DesfechoDaExecucao::NaoIniciada, "não iniciada: erro antes de começar",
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
    EXPECT_EQ(DesfechoAntesDaAtualizacao(ErroFilialRecusada()), DesfechoDaExecucao::FilialRecusada);
    // The error's class decides, not what it carries: the branch text in a plain ErroGeral, or
    // code 2003 in an ErroDoServidor, still gives NaoIniciada.
    EXPECT_EQ(DesfechoAntesDaAtualizacao(ErroGeral(kFilialNaoEncontrada)), DesfechoDaExecucao::NaoIniciada);
    EXPECT_EQ(DesfechoAntesDaAtualizacao(ErroSemConexao(2003, "Can't connect")), DesfechoDaExecucao::SemConexao);
    EXPECT_EQ(DesfechoAntesDaAtualizacao(ErroDoServidor(2003, "Can't connect")), DesfechoDaExecucao::NaoIniciada);
}

TEST(EncerrarAtualizacao, APreviewTriesNoRecordAndOneWithAFailedTableDidNotComplete)
{
    RelatoDaExecucao previa;
    previa.previa = true;
    // One failed table is enough to turn the exit status into Erro, although the outcome passed
    // in, and kept in the report, is Concluida.
    previa.tabelas.push_back({ "clientes", ContadorDaTabela::Situacao::Falhou, {}, {}, {}, 0, "erro" });
    const FimDaAtualizacao fim = EncerrarAtualizacao(previa, DesfechoDaExecucao::Concluida, {}, {});
    EXPECT_EQ(fim.codigoDeSaida, CodigoDeSaida::Erro);
    EXPECT_FALSE(fim.registro);
    EXPECT_EQ(fim.falhaDoRegistro, "");
    EXPECT_EQ(previa.desfecho, DesfechoDaExecucao::Concluida);
}

TEST(EncerrarAtualizacao, ARunKeepsItsOutcomeAndErrorAndSaysWhyNoFolderTookItsRecord)
{
    RelatoDaExecucao relato;
    const FimDaAtualizacao fim = EncerrarAtualizacao(relato, DesfechoDaExecucao::Falhou, "Lock wait timeout", {});
    EXPECT_EQ(fim.codigoDeSaida, CodigoDeSaida::Erro);
    EXPECT_FALSE(fim.registro);
    // The registro field is empty here as in a preview; a filled falhaDoRegistro is what tells a
    // record that could not be written from one that was not tried.
    EXPECT_NE(fim.falhaDoRegistro, "");
    EXPECT_EQ(relato.desfecho, DesfechoDaExecucao::Falhou);
    EXPECT_EQ(relato.erro, "Lock wait timeout");
}
