/*
 * Checks how the end of a run is translated: an outcome into record text, a JSON field and an exit
 * status, and an exception into a number and a kind with texts of its own. An exception raised
 * before the run is first turned into an outcome by its type. The last tests pass a summary
 * through EncerrarAtualizacao, which stores the outcome and the error in it and returns the exit
 * status and what became of the record.
 */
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

// Errors before and during the run share exit status 5, so a caller that must tell them apart
// needs the JSON field.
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
    // An ErroGeral carrying the refusal's text is still an ordinary error, so matching on the
    // message would give the wrong outcome.
    EXPECT_EQ(DesfechoAntesDaAtualizacao(ErroGeral(kFilialNaoEncontrada)), DesfechoDaAtualizacao::NaoIniciada);
    EXPECT_EQ(DesfechoAntesDaAtualizacao(ErroSemConexao(2003, "Can't connect")), DesfechoDaAtualizacao::SemConexao);
    // Same number and text as the line above, but a different class: 2003 alone does not mean that
    // the connection was never made.
    EXPECT_EQ(DesfechoAntesDaAtualizacao(ErroDoServidor(2003, "Can't connect")), DesfechoDaAtualizacao::NaoIniciada);
}

namespace {

struct CasoDeErro {
    const char* descricao;
    // Holds exceptions of different classes in one table without losing their real type, which
    // copying them into a std::exception would do.
    std::exception_ptr erro;
    // 0 for errors that did not come from the server.
    unsigned codigo;
    TipoDoErro tipo;
    std::string registro;
    std::string json;
};

// Among server errors the number decides the kind, not the class: 2003 and 1045 are both
// ErroSemConexao, yet one is a lost link and the other a refused access. In the same way 2013 and
// 2003 share a kind across two classes, and 1205 and 1213 are both waits for a lock. A number
// outside these groups, such as 1146, falls to Outro. The branch refusal has no number and is
// known by its type.
const CasoDeErro kErros[] = {
    { "a link lost mid-statement", std::make_exception_ptr(ErroDoServidor(2013, "Lost connection")), 2013,
        TipoDoErro::SemLigacao, "sem ligação com o servidor", "sem_ligacao" },
    { "a server that cannot be reached", std::make_exception_ptr(ErroSemConexao(2003, "Can't connect")), 2003,
        TipoDoErro::SemLigacao, "sem ligação com o servidor", "sem_ligacao" },
    { "a refused login", std::make_exception_ptr(ErroSemConexao(1045, "Access denied")), 1045,
        TipoDoErro::SemPermissao, "acesso recusado pelo servidor", "sem_permissao" },
    { "a right the account lacks", std::make_exception_ptr(ErroDoServidor(1142, "command denied")), 1142,
        TipoDoErro::SemPermissao, "acesso recusado pelo servidor", "sem_permissao" },
    { "a lock wait that timed out", std::make_exception_ptr(ErroDoServidor(1205, "Lock wait timeout")), 1205,
        TipoDoErro::EsperaPorTrava, "espera por uma trava", "espera_por_trava" },
    { "a deadlock", std::make_exception_ptr(ErroDoServidor(1213, "Deadlock found")), 1213, TipoDoErro::EsperaPorTrava,
        "espera por uma trava", "espera_por_trava" },
    { "the branch check's refusal", std::make_exception_ptr(ErroFilialRecusada()), 0, TipoDoErro::FilialRecusada,
        "filial recusada", "filial_recusada" },
    { "another server error", std::make_exception_ptr(ErroDoServidor(1146, "Table doesn't exist")), 1146,
        TipoDoErro::Outro, "outro", "outro" },
    { "the program's own error", std::make_exception_ptr(ErroConversao("não é um número")), 0, TipoDoErro::Outro,
        "outro", "outro" },
};

class UmErro : public ::testing::TestWithParam<CasoDeErro> {};

} // namespace

TEST_P(UmErro, EachErrorKeepsItsNumberAndHasOneKindNamedOnceForTheRecordAndTheReport)
{
    const CasoDeErro& caso = GetParam();
    try {
        // Thrown again and caught by reference to the base class, so ErroDe receives a plain
        // std::exception and must find the real type itself.
        std::rethrow_exception(caso.erro);
    } catch (const std::exception& e) {
        const ErroDaAtualizacao erro = ErroDe(e);
        EXPECT_EQ(erro.mensagem, e.what());
        EXPECT_EQ(erro.codigo, caso.codigo);
        EXPECT_EQ(erro.tipo, caso.tipo);
        EXPECT_EQ(SentidoDe(erro.tipo).registro, caso.registro);
        EXPECT_EQ(SentidoDe(erro.tipo).json, caso.json);
    }
}

INSTANTIATE_TEST_SUITE_P(Erros, UmErro, ::testing::ValuesIn(kErros), PelaDescricao());

TEST(EncerrarAtualizacao, APreviewTriesNoRecordAndOneWithAFailedTableDidNotComplete)
{
    ResumoDaAtualizacao previa;
    previa.previa = true;
    // One failed table is enough to change the exit status, even though the outcome passed in
    // below is Concluida.
    previa.tabelas.push_back({ "clientes", ContadorDaTabela::Situacao::Falhou, {}, {}, {}, 0, "erro" });
    const FimDaAtualizacao fim = EncerrarAtualizacao(previa, DesfechoDaAtualizacao::Concluida, {}, {});
    EXPECT_EQ(fim.codigoDeSaida, CodigoDeSaida::Erro);
    EXPECT_FALSE(fim.registro);
    // Empty because a preview does not attempt a record, so there is no failure to explain.
    EXPECT_EQ(fim.falhaDoRegistro, "");
    // The outcome is stored as given; the failed table shows in the exit status alone.
    EXPECT_EQ(previa.desfecho, DesfechoDaAtualizacao::Concluida);
}

TEST(EncerrarAtualizacao, ARunKeepsItsOutcomeAndErrorAndSaysWhyNoFolderTookItsRecord)
{
    ResumoDaAtualizacao resumo;
    // The last argument is as empty as in the preview, but a real run needs its record, so having
    // nowhere to write it must be explained in falhaDoRegistro.
    const FimDaAtualizacao fim = EncerrarAtualizacao(
        resumo, DesfechoDaAtualizacao::Falhou, { "Lock wait timeout", 1205, TipoDoErro::EsperaPorTrava }, {});
    EXPECT_EQ(fim.codigoDeSaida, CodigoDeSaida::Erro);
    EXPECT_FALSE(fim.registro);
    EXPECT_NE(fim.falhaDoRegistro, "");
    // The summary was empty before the call, so the outcome and the error found here were put
    // there by EncerrarAtualizacao, and the missing record did not replace them.
    EXPECT_EQ(resumo.desfecho, DesfechoDaAtualizacao::Falhou);
    EXPECT_EQ(resumo.erro.mensagem, "Lock wait timeout");
    EXPECT_EQ(resumo.erro.codigo, 1205U);
}
