/*
 * Opens real QMessageBox windows through TCaixasQt and answers them as a user would, by button or
 * Escape. Abrir returns at once, so a test first waits for the box to become the active modal
 * widget, then answers it, then waits for the callback and for the box to go. The callback is tied
 * to a context object, and the last test destroys that object while its box is still open.
 */
#include "Casos.h"
#include "Mensagens.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using Caixa = TCaixasDeMensagem::Caixa;
using Resposta = TCaixasDeMensagem::Resposta;

struct CasoDaCaixa {
    const char* descricao;
    Caixa caixa;
    QMessageBox::Icon icone;
    // The button pressed: its text, or Escape when empty.
    const char* botao;
    // The default button's expected text; empty skips the check, as the error report does.
    const char* padrao;
    Resposta resposta;
};

const CasoDaCaixa kCaixas[] = {
    { "the question answered yes",
        { "Atenção", "Deseja Realmente Ajustar a Nlanc?", TCaixasDeMensagem::Icone::Pergunta,
            TCaixasDeMensagem::Botoes::SimNao, Resposta::Sim },
        QMessageBox::Question, "&Sim", "&Sim", Resposta::Sim },
    { "the question left with Escape",
        { "Atenção", "Deseja Realmente Ajustar a Nlanc?", TCaixasDeMensagem::Icone::Pergunta,
            TCaixasDeMensagem::Botoes::SimNao, Resposta::Sim },
        QMessageBox::Question, "", "&Sim", Resposta::Nao },
    { "the report of an error",
        { "Quorvel", "Lost connection to server.", TCaixasDeMensagem::Icone::Parar }, QMessageBox::Critical, "OK",
        "", Resposta::Ok },
};

// Null when no modal window is open and also when the active one is not a QMessageBox, so the
// tests poll it both for the opening and for the closing.
QMessageBox* CaixaAberta()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

class CaixaQtRespondida : public ::testing::TestWithParam<CasoDaCaixa> {};

} // namespace

TEST_P(CaixaQtRespondida, OpensModalWithoutALoopOfItsOwnAndTellsTheAnswerOnceClosed)
{
    const CasoDaCaixa& c = GetParam();
    TCaixasQt caixas;
    QObject contexto;
    std::optional<Resposta> resposta;
    caixas.Abrir(nullptr, c.caixa, &contexto, [&](Resposta r) { resposta = r; });

    // Abrir has returned with the box still open.
    EXPECT_FALSE(resposta);
    ASSERT_TRUE(QTest::qWaitFor([] { return CaixaAberta() != nullptr; }, 2000));
    QMessageBox* box = CaixaAberta();
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->windowTitle(), c.caixa.titulo);
    EXPECT_EQ(box->text(), c.caixa.texto);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->icon(), c.icone);
    if (*c.padrao != '\0') {
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QString(c.padrao));
    }

    // Escape and the default button must differ: on the same Sim/Não box, pressing "&Sim" gives
    // Sim, while Escape gives Nao.
    if (*c.botao == '\0') {
        QTest::keyClick(box, Qt::Key_Escape);
    } else {
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == QString(c.botao))
                b->click();
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return resposta.has_value(); }, 2000));
    EXPECT_EQ(*resposta, c.resposta);
    EXPECT_TRUE(QTest::qWaitFor([] { return CaixaAberta() == nullptr; }, 2000));
}

INSTANTIATE_TEST_SUITE_P(, CaixaQtRespondida, ::testing::ValuesIn(kCaixas), PelaDescricao());

TEST(CaixaQt, AnAnswerThatComesAfterItsContextIsGoneRunsNothing)
{
    TCaixasQt caixas;
    auto contexto = std::make_unique<QObject>();
    bool respondida = false;
    MostrarMensagem(caixas, "Lost connection to server", contexto.get(), [&] { respondida = true; });
    ASSERT_TRUE(QTest::qWaitFor([] { return CaixaAberta() != nullptr; }, 2000));
    // The context goes while the box is open, so the click answers a box whose receiver no longer
    // exists. respondida is read only after the box has closed, when a late call would have shown.
    contexto.reset();
    CaixaAberta()->buttons().at(0)->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return CaixaAberta() == nullptr; }, 2000));
    EXPECT_FALSE(respondida);
}
