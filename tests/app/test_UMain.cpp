/*
 * Opens the program's main window on a scratch database and checks what its widgets and message
 * boxes show. A test first fills a BancoDeTeste with SQL, then builds a JanelaDeTeste on it, which
 * holds the live window in janela and the boxes it raised in caixas.mostradas. The order matters:
 * the labels and the listing are compared as soon as the window exists, so rows inserted later
 * would not be in them. Start-up failures run as a parameterised suite over kFalhasDeInicio; the
 * other tests stand alone.
 */
#include "Casos.h"
#include "JanelaDeTeste.h"
#include "Tabelas.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using Icone = TCaixasDeMensagem::Icone;

// One start-up failure. tabelas holds SQL statements to run, not table names, and rotulo is the
// branch label expected once both boxes have been shown.
struct Caso {
    const char* descricao;
    std::vector<std::string> tabelas;
    bool senhaErrada;
    std::string filial;
    // A plain function pointer, so the lambdas below can capture nothing; whatever is known only
    // at run time, such as the user, has to come in through s.
    std::string (*primeiraCaixa)(const ConnectionSettings& s); // "%DB" stands for the database
    const char* rotulo;
};

// The first case runs just the first three base statements, which leaves sequenciador64 out. The
// branch is still read, so its label is complete, yet the one row in sequenciador is not listed.
// In the second case the login fails before any branch is read, and the label keeps its two blanks
// around an empty code.
const Caso kFalhasDeInicio[] = {
    { "sequenciador64 missing",
        { kTabelasBase[0], kTabelasBase[1], kTabelasBase[2], "insert into sequenciador values ('clientes', '10')" },
        false, "2", [](const ConnectionSettings&) { return std::string("Table '%DB.sequenciador64' doesn't exist"); },
        "Filial: 2 - Filial Dois" },
    { "refused login", kTabelasBase, true, "1",
        [](const ConnectionSettings& s) {
            return "Access denied for user '" + s.user + "'@'127.0.0.1' (using password: YES)";
        },
        "Filial:  - " },
};

class JanelaPrincipalSemBanco : public ::testing::TestWithParam<Caso> {};

} // namespace

TEST(JanelaPrincipal, ShowsTheBranchTheCountAndTheListing)
{
    BancoDeTeste banco;
    banco.exec(kTabelasBase);
    banco.exec({ "insert into sequenciador values ('clientes', '10'), ('dav', '5')",
        "insert into sequenciador64 values ('sat_cfe', '7'), ('altpreco_agend_cabec', '2')" });
    JanelaDeTeste j(banco);

    EXPECT_TRUE(j.caixas.mostradas.empty());
    EXPECT_EQ(j.janela->windowTitle(), QString("Quorvel Versão 2.2.2.0"));
    EXPECT_EQ(j.janela->LblFilial->text(), QString("Filial: 1 - Drogaria São João"));
    // Two rows from sequenciador plus two from sequenciador64 make 4. The listing below merges
    // both tables in name order, so the altpreco row of the second table comes first.
    EXPECT_EQ(j.janela->LblTabelas->text(), QString("Qtde tabelas: 4"));
    EXPECT_EQ(j.memo(), QStringList({ "ALTPRECO_AGEND_CABEC - 2", "CLIENTES - 10", "DAV - 5", "SAT_CFE - 7" }));
    EXPECT_FALSE(j.janela->chkNumlanc->isChecked());
    EXPECT_FALSE(j.janela->Progresso->isVisible());
}

TEST(JanelaPrincipal, TheDatabasesTextsShowTheirLineBreaksAndControlCharactersAsEscapes)
{
    BancoDeTeste banco;
    banco.exec(kTabelasBase);
    // Each would break the listing's line, or the label's, and read as an entry of its own.
    banco.exec({ "update filial set nome = 'Loja\nUm' where filial_id = 1",
        "insert into sequenciador values ('clientes', '1\nFIM - 9'), ('dav', '5\rX'), ('lote', '7\t\x01'), "
        "('sat\ncfe', '2'), ('produto', '3\xE2\x80\xA8Y')" });
    JanelaDeTeste j(banco);

    EXPECT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join('|').toStdString();
    EXPECT_EQ(j.janela->LblFilial->text(), QString("Filial: 1 - Loja\\nUm"));
    EXPECT_EQ(j.memo(),
        QStringList({ "CLIENTES - 1\\nFIM - 9", "DAV - 5\\rX", "LOTE - 7\\t\\x01", "PRODUTO - 3\\u2028Y",
            "SAT\\nCFE - 2" }));
}

TEST(JanelaPrincipal, ControlsCarryTheirTextsInDeclarationOrder)
{
    BancoDeTeste banco;
    banco.exec(kTabelasBase);
    JanelaDeTeste j(banco);
    TFMain& f = *j.janela;

    EXPECT_EQ(f.size(), QSize(433, 258));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(f.GroupBox1->title(), QString(" Tabelas / Registro máximo "));
    EXPECT_EQ(f.chkNumlanc->text(), QString("Atualizar NLanc"));
    EXPECT_EQ(f.BtnAtualizar->text(), QString("&Atualizar"));
    EXPECT_EQ(f.BtnSair->text(), QString("&Sair"));
    EXPECT_TRUE(f.LblFilial->font().bold());
    EXPECT_TRUE(f.ListTables->isReadOnly());
    EXPECT_EQ(f.ListTables->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(f.BtnAtualizar->geometry(), QRect(217, 8, 102, 24));
    EXPECT_EQ(f.BtnSair->geometry(), QRect(322, 8, 102, 24));
    EXPECT_EQ(f.ListTables->geometry(), QRect(8, 16, 400, 136));

    // Geometry is relative to the parent, so the rectangles checked above mean what they say only
    // with these parents.
    const std::pair<QWidget*, QWidget*> filhos[] = {
        { f.Panel1, &f }, { f.Panel2, &f }, { f.Panel3, &f }, { f.GroupBox1, f.Panel2 }, { f.BtnSair, f.Panel3 },
        { f.BtnAtualizar, f.Panel3 }, { f.LblFilial, f.Panel1 }, { f.LblTabelas, f.Panel1 },
        { f.ListTables, f.GroupBox1 }, { f.chkNumlanc, f.Panel3 }, { f.Progresso, f.Panel3 },
    };
    for (const auto& [controle, dono] : filhos)
        EXPECT_EQ(controle->parentWidget(), dono) << controle->objectName().toStdString();
}

TEST_P(JanelaPrincipalSemBanco, StartUpFailuresShowTwoBoxesThenTheWindow)
{
    const Caso& c = GetParam();
    BancoDeTeste proprio;
    proprio.exec(c.tabelas);
    ConnectionSettings s = proprio.settings();
    // Changes the copy in s alone; proprio keeps its own working login.
    if (c.senhaErrada)
        s.password = "senha errada";
    JanelaDeTeste j(s, c.filial);

    // ASSERT, because indexing two boxes that are not there would be undefined behaviour.
    ASSERT_EQ(j.caixas.mostradas.size(), 2U);
    const auto& plana = j.caixas.mostradas[0];
    EXPECT_EQ(plana.titulo, QString("Quorvel"));
    EXPECT_EQ(plana.icone, Icone::Nenhum);
    EXPECT_EQ(plana.botoes, TCaixasDeMensagem::Botoes::Ok);
    // The case builds the text with the %DB mark, and comNome puts this run's database name in its
    // place.
    EXPECT_EQ(plana.texto, QString::fromStdString(proprio.comNome(c.primeiraCaixa(s))));
    const auto& relatorio = j.caixas.mostradas[1];
    EXPECT_EQ(relatorio.titulo, QString("Quorvel"));
    EXPECT_EQ(relatorio.icone, Icone::Parar);
    EXPECT_EQ(relatorio.texto, QString("QSeq: Cannot perform this operation on a closed dataset."));

    EXPECT_EQ(j.janela->LblFilial->text(), QString(c.rotulo));
    EXPECT_EQ(j.janela->LblTabelas->text(), QString("Qtde tabelas: 0"));
    EXPECT_TRUE(j.janela->ListTables->toPlainText().isEmpty());
    EXPECT_TRUE(j.janela->isVisible());
}

INSTANTIATE_TEST_SUITE_P(, JanelaPrincipalSemBanco, ::testing::ValuesIn(kFalhasDeInicio), PelaDescricao());

TEST(JanelaPrincipal, AnAbsentBranchCodeAndEmptySequencers)
{
    BancoDeTeste banco;
    banco.exec(kTabelasBase);
    // An empty code gives the same blank label as a refused login, but raises no box.
    JanelaDeTeste j(banco, "");
    EXPECT_TRUE(j.caixas.mostradas.empty());
    EXPECT_EQ(j.janela->LblFilial->text(), QString("Filial:  - "));
    EXPECT_EQ(j.janela->LblTabelas->text(), QString("Qtde tabelas: 0"));
    EXPECT_TRUE(j.janela->ListTables->toPlainText().isEmpty());
}

TEST(JanelaPrincipal, SairClosesTheWindow)
{
    BancoDeTeste banco;
    banco.exec(kTabelasBase);
    JanelaDeTeste j(banco);
    j.janela->BtnSair->click();
    EXPECT_FALSE(j.janela->isVisible());
}
