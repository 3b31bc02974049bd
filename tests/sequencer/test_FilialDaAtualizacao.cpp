/*
 * Checks the step that turns a branch code, given as text, into the branch number for a run.
 * FilialParaAtualizacao returns the number of a branch that exists or raises an error with the
 * refusal text. It works from the branches already loaded while the link is up, and connects and
 * opens the queries again when they are not open or the link is gone.
 */
#include "Casos.h"
#include "Erros.h"
#include "FilialDaAtualizacao.h"
#include "Fixture.h"
#include "Tabelas.h"

namespace {

class FilialDaAtualizacao : public BancoConectado {
protected:
    void SetUp() override
    {
        BancoConectado::SetUp();
        banco.exec({ kCriaFilial, "insert into filial values (0, 'Matriz zero'), (12, 'Doze'), (1500, 'Grande')",
            kCriaSequenciador, kCriaSequenciador64 });
    }
};

using Codigo = std::pair<const char*, std::string>;

// Text that merely starts with a number must fail: MySQL reads '12x' as 12 when it compares it
// with a number, which would pick branch 12. "7" is well formed but has no row, while "0" is a
// real branch here and not a sign of none.
const Codigo kCodigos[] = {
    { "12", "12" }, { "0", "0" }, { "1500", "1500" },
    { "", kFilialNaoEncontrada }, { "12x", kFilialNaoEncontrada }, { "12.0", kFilialNaoEncontrada },
    { "7", kFilialNaoEncontrada }, { "' or 1=1 --", kFilialNaoEncontrada },
};

class CodigoDaFilial : public FilialDaAtualizacao, public ::testing::WithParamInterface<Codigo> {};

} // namespace

TEST_P(CodigoDaFilial, OnlyAKnownBranchNamedByAWholeNumberRuns)
{
    const auto& [codigo, esperado] = GetParam();
    dm.AbreFilial(codigo);
    // Counted after AbreFilial, so that its own query is left out and only what
    // FilialParaAtualizacao sends could raise the number.
    const auto antes = enviados().size();
    std::string obtido;
    try {
        obtido = std::to_string(FilialParaAtualizacao(dm, codigo));
    } catch (const ErroGeral& e) {
        obtido = e.what();
    }
    EXPECT_EQ(obtido, esperado) << codigo;
    EXPECT_EQ(enviados().size(), antes) << "nothing is sent for " << codigo;
}

// Named by the code; the empty one is "vazio".
INSTANTIATE_TEST_SUITE_P(, CodigoDaFilial, ::testing::ValuesIn(kCodigos),
    [](const auto& info) { return NomeDoCaso(info.param.first); });

TEST_F(FilialDaAtualizacao, ConnectsAgainWhenStartUpFailedOrTheLinkWasLost)
{
    // Start-up never opened QFilial.
    EXPECT_EQ(FilialParaAtualizacao(dm, "12"), 12);
    EXPECT_TRUE(dm.QSeq.isOpen());

    // The server ends the program's session while its queries still look open, so the next call
    // has to notice the loss by itself.
    banco.exec({ "KILL " + std::to_string(dm.Conexao.threadId()) });
    EXPECT_EQ(FilialParaAtualizacao(dm, "1500"), 1500);
    EXPECT_EQ(dm.QFilialnome.AsString(), "Grande");
}

TEST_F(FilialDaAtualizacao, AFailedReconnectionRaisesTheServersMessage)
{
    // The branch table is still there, so the failure comes from opening the sequencer tables, and
    // the caller must see that error, not the one for an unknown branch.
    banco.exec({ "drop table sequenciador64" });
    EXPECT_EQ(MensagemDe([&] { FilialParaAtualizacao(dm, "12"); }),
        "Table '" + banco.nome() + ".sequenciador64' doesn't exist");
}
