#include "JanelaDeTeste.h"
#include "Tabelas.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* descricao;
    const char* nome; // of branch 1
};

// The fixture's name, and one as long as the column takes.
const Caso kFiliais[] = {
    { "the fixture's branch", "Drogaria São João" },
    { "a name of 60 letters", "Drogaria e Perfumaria Nossa Senhora Aparecida do Bom Sucesso" },
};

class DisposicaoDaJanela : public ::testing::TestWithParam<Caso> {};

// The place a control has inside the window.
QRect NaJanela(const QWidget* controle, const QWidget& janela)
{
    return QRect(controle->mapTo(&janela, QPoint()), controle->size());
}

} // namespace

// Run as well under a scale of 1.5 and with Arial mapped to a wide serif font (tests/app/CMakeLists.txt).
TEST_P(DisposicaoDaJanela, EachTextIsWholeAndTheControlsKeepTheirOrder)
{
    BancoDeTeste banco;
    banco.exec(kTabelasBase);
    banco.exec({ std::string("update filial set nome = '") + GetParam().nome + "' where filial_id = 1" });
    JanelaDeTeste j(banco);
    TFMain& f = *j.janela;
    ASSERT_EQ(f.LblFilial->text(), QString("Filial: 1 - ") + GetParam().nome);
    const QString fonte = QFontInfo(f.chkNumlanc->font()).family();

    const QWidget* const comTexto[] = { f.LblFilial, f.LblTabelas, f.chkNumlanc, f.BtnAtualizar, f.BtnSair };
    for (const QWidget* c : comTexto) {
        EXPECT_GE(c->width(), c->sizeHint().width()) << c->objectName().toStdString() << " in " << fonte.toStdString();
        EXPECT_GE(c->height(), c->sizeHint().height()) << c->objectName().toStdString();
    }
    EXPECT_GE(f.GroupBox1->width(), f.GroupBox1->minimumSizeHint().width());
    EXPECT_GT(f.ListTables->y(), f.GroupBox1->fontMetrics().height());

    // Still fixed, never below the drawn size; the panels fill it one below the other.
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_GE(f.width(), 433);
    EXPECT_GE(f.height(), 258);
    const QRect paineis[] = { f.Panel1->geometry(), f.Panel2->geometry(), f.Panel3->geometry() };
    EXPECT_EQ(paineis[0].top(), 0);
    for (std::size_t i = 0; i < std::size(paineis); ++i) {
        EXPECT_EQ(paineis[i].width(), f.width());
        if (i > 0) {
            EXPECT_EQ(paineis[i].top(), paineis[i - 1].bottom() + 1);
        }
    }
    EXPECT_LE(paineis[2].bottom() + 1, f.height());

    // Top to bottom, and left to right on the last line, none over another or past its panel.
    const std::pair<const QWidget*, const QWidget*> acima[] = { { f.LblFilial, f.LblTabelas },
        { f.LblTabelas, f.GroupBox1 }, { f.GroupBox1, f.chkNumlanc } };
    for (const auto& [de_cima, de_baixo] : acima)
        EXPECT_LT(NaJanela(de_cima, f).bottom(), NaJanela(de_baixo, f).top()) << de_baixo->objectName().toStdString();
    const QWidget* const linha[] = { f.chkNumlanc, f.Progresso, f.BtnAtualizar, f.BtnSair };
    for (std::size_t i = 1; i < std::size(linha); ++i)
        EXPECT_LT(linha[i - 1]->geometry().right(), linha[i]->geometry().left()) << linha[i]->objectName().toStdString();
    const QWidget* const dentro[] = { f.LblFilial, f.LblTabelas, f.GroupBox1, f.ListTables, f.chkNumlanc, f.Progresso,
        f.BtnAtualizar, f.BtnSair };
    for (const QWidget* c : dentro)
        EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry())) << c->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Filiais, DisposicaoDaJanela, ::testing::ValuesIn(kFiliais));
