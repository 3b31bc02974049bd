// The run's lines and progress reach the window in batches, with the memo's text exactly as line by
// line.
#include "AndamentoNaTela.h"
#include "Casos.h"
#include "JanelaDeTeste.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Caso {
    const char* descricao;
    QStringList antes; // the memo's lines before the run's
    QStringList linhas;
};

const Caso kCasos[] = {
    { "a run's lines",
        {},
        { "Iniciando atualização de registros...", "", "Tabela atualizada: CLIENTES", "Valor atualizado: 4", "",
            "Atualização concluída." } },
    { "empty lines first on an empty memo", {}, { "", "", "Tabela atualizada: DAV", "", "" } },
    { "empty lines only", {}, { "", "" } },
    { "after a listing", { "CLIENTES - 10", "DAV - 5" }, { "", "Alteração de Nlanc concluída.", "" } },
};

class AndamentoEmLotes : public ::testing::TestWithParam<Caso> {};

} // namespace

// The reference memo gets one appendPlainText per line, so the test assumes nothing about how the
// widget treats empty lines, above all the first ones on an empty memo. The batched memo has to
// match whatever comes out.
TEST_P(AndamentoEmLotes, TheMemoEndsWithTheTextAndLinesOfOneAdditionPerLine)
{
    const Caso& c = GetParam();
    QPlainTextEdit linhaALinha;
    QPlainTextEdit emLotes;
    QProgressBar barra;
    for (const QString& linha : c.antes) {
        linhaALinha.appendPlainText(linha);
        emLotes.appendPlainText(linha);
    }
    // Built after the earlier lines are in, so the batches have to continue existing text and not
    // replace it.
    TAndamentoNaTela andamento(barra, &emLotes);
    for (int i = 0; i < c.linhas.size(); ++i) {
        linhaALinha.appendPlainText(c.linhas[i]);
        andamento.Anotar(c.linhas[i]);
        // A batch ends in the middle too.
        if (i == 1)
            andamento.Mostrar();
    }
    // In the case with two lines, the flush after index 1 has already taken both, so this one has
    // nothing left and must add no block.
    andamento.Mostrar();

    EXPECT_EQ(emLotes.toPlainText(), linhaALinha.toPlainText());
    EXPECT_EQ(emLotes.blockCount(), linhaALinha.blockCount());
}

INSTANTIATE_TEST_SUITE_P(, AndamentoEmLotes, ::testing::ValuesIn(kCasos), PelaDescricao());

// Gathers 79 × 3 = 237 lines and 79 progress steps without returning to the event loop, then
// expects a single change on each widget.
TEST(Andamento, AWholeRunWrittenAtOnceReachesTheMemoAndTheBarAsOneChangeEach)
{
    QPlainTextEdit memo;
    QProgressBar barra;
    TAndamentoNaTela andamento(barra, &memo);
    // contentsChange fires per edit of the document, so its count tells one insertion from 237.
    QSignalSpy mudancas(memo.document(), &QTextDocument::contentsChange);
    QSignalSpy valores(&barra, &QProgressBar::valueChanged);
    QStringList esperadas;
    for (int tabela = 1; tabela <= 79; ++tabela) {
        for (const QString& linha : { QString("Tabela atualizada: T%1").arg(tabela), QString("Valor atualizado: 1"), QString() }) {
            andamento.Anotar(linha);
            esperadas << linha;
        }
        andamento.Avancar(tabela, 79);
    }
    // No event has been handled since the first Anotar, so the memo must still be empty here.
    EXPECT_TRUE(memo.toPlainText().isEmpty()) << "shown at once";

    // qWaitFor runs the event loop, which is what lets the gathered lines appear without a call to
    // Mostrar.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !memo.toPlainText().isEmpty(); }, 5000));
    EXPECT_EQ(memo.toPlainText().split('\n'), esperadas);
    EXPECT_EQ(mudancas.count(), 1);
    // The steps 1 to 78 never reach the bar; it goes straight to 79.
    EXPECT_EQ(valores.count(), 1);
    EXPECT_EQ(barra.value(), 79);
    EXPECT_EQ(barra.maximum(), 79);
}

// Here no event loop runs between the calls and the checks, so only Mostrar itself can have
// written the line.
TEST(Andamento, MostrarShowsWhatIsGatheredAtOnce)
{
    QPlainTextEdit memo;
    QProgressBar barra;
    TAndamentoNaTela andamento(barra, &memo);
    andamento.Anotar("Alteração de Nlanc concluída.");
    // Zero tables done still has to set the bar's maximum, so the range is right before the first
    // table ends.
    andamento.Avancar(0, 79);
    andamento.Mostrar();
    EXPECT_EQ(memo.toPlainText(), QString("Alteração de Nlanc concluída."));
    EXPECT_EQ(barra.maximum(), 79);
}
