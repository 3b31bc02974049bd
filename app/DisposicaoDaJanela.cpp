#include "DisposicaoDaJanela.h"

#include "UMain.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <initializer_list>

namespace {

// Between the group box's title line and the memo, as drawn under Arial's 11 pixels.
constexpr int kSobOTitulo = 3;

} // namespace

TDisposicaoDaJanela::TDisposicaoDaJanela(TFMain& janela)
    : QObject(&janela)
    , janela_(janela)
    , tamanhoDesenhado_(janela.size())
{
    for (const QWidget* controle : std::initializer_list<QWidget*> { janela.Panel1, janela.Panel2, janela.Panel3,
             janela.GroupBox1, janela.BtnSair, janela.BtnAtualizar, janela.LblFilial, janela.LblTabelas,
             janela.ListTables, janela.chkNumlanc, janela.Progresso })
        desenhados_.insert(controle, controle->geometry());
    // A child whose text changes asks its parent for a new layout; the window has none of Qt's.
    for (QWidget* dono : std::initializer_list<QWidget*> { janela.Panel1, janela.Panel2, janela.Panel3, janela.GroupBox1 })
        dono->installEventFilter(this);
    janela.installEventFilter(this);
    Dispor();
}

QSize TDisposicaoDaJanela::Necessario(const QWidget* controle) const
{
    return Desenhado(controle).size().expandedTo(controle->sizeHint());
}

void TDisposicaoDaJanela::Dispor()
{
    TFMain& j = janela_;
    const int larguraDesenhada = tamanhoDesenhado_.width();

    // Panel1: the two labels, one below the other, as far apart as they were drawn.
    QRect filial(Desenhado(j.LblFilial).topLeft(), Necessario(j.LblFilial));
    QRect tabelas(Desenhado(j.LblTabelas).topLeft(), Necessario(j.LblTabelas));
    tabelas.moveTop(std::max(tabelas.top(),
        filial.top() + filial.height() + Desenhado(j.LblTabelas).top() - Desenhado(j.LblFilial).bottom() - 1));
    const int margemDosRotulos = larguraDesenhada - Desenhado(j.LblFilial).right() - 1;
    const int largura1 = std::max(filial.right(), tabelas.right()) + 1 + margemDosRotulos;
    const int altura1 = std::max(Desenhado(j.Panel1).height(),
        tabelas.bottom() + 1 + Desenhado(j.Panel1).height() - Desenhado(j.LblTabelas).bottom() - 1);

    // Panel2: the memo below the group box's title, keeping its drawn height.
    const QRect caixaDesenhada = Desenhado(j.GroupBox1);
    const QRect memoDesenhado = Desenhado(j.ListTables);
    const int descida = std::max(0, j.GroupBox1->fontMetrics().height() + kSobOTitulo - memoDesenhado.top());
    const int largura2 = std::max(caixaDesenhada.width(), j.GroupBox1->minimumSizeHint().width())
        + larguraDesenhada - caixaDesenhada.width();
    const int altura2 = Desenhado(j.Panel2).height() + descida;

    // Panel3, left to right: the check box, the bar, and the two buttons at the right edge, as far
    // apart as they were drawn. The bar gives up width down to its own need before the window grows.
    const QRect chkDesenhado = Desenhado(j.chkNumlanc);
    const QRect barraDesenhada = Desenhado(j.Progresso);
    const QRect atualizarDesenhado = Desenhado(j.BtnAtualizar);
    const QRect sairDesenhado = Desenhado(j.BtnSair);
    const QSize chk = Necessario(j.chkNumlanc);
    const QSize atualizar = Necessario(j.BtnAtualizar);
    const QSize sair = Necessario(j.BtnSair);
    const int antesDaBarra = barraDesenhada.left() - chkDesenhado.right() - 1;
    const int depoisDaBarra = atualizarDesenhado.left() - barraDesenhada.right() - 1;
    const int entreOsBotoes = sairDesenhado.left() - atualizarDesenhado.right() - 1;
    const int margemDosBotoes = larguraDesenhada - sairDesenhado.right() - 1;
    const int largura3 = chkDesenhado.left() + chk.width() + antesDaBarra
        + std::min(barraDesenhada.width(), j.Progresso->sizeHint().width()) + depoisDaBarra + atualizar.width()
        + entreOsBotoes + sair.width() + margemDosBotoes;
    // As tall as the tallest control needs with the buttons' drawn margins, each centred as drawn.
    const int margensDeAltura = Desenhado(j.Panel3).height() - sairDesenhado.height();
    const int altura3 = std::max({ Desenhado(j.Panel3).height(), chk.height() + margensDeAltura,
        atualizar.height() + margensDeAltura, sair.height() + margensDeAltura });
    const auto topo = [&](const QRect& desenhado, int altura) {
        return desenhado.top() - (altura - desenhado.height()) / 2 + (altura3 - Desenhado(j.Panel3).height()) / 2;
    };

    const int largura = std::max({ larguraDesenhada, largura1, largura2, largura3 });

    filial.setWidth(largura - filial.left() - margemDosRotulos);
    tabelas.setWidth(largura - tabelas.left() - margemDosRotulos);
    j.LblFilial->setGeometry(filial);
    j.LblTabelas->setGeometry(tabelas);

    j.GroupBox1->setGeometry(caixaDesenhada.adjusted(0, 0, largura - larguraDesenhada, descida));
    j.ListTables->setGeometry(memoDesenhado.adjusted(0, descida, largura - larguraDesenhada, descida));

    const QRect lugarDoSair(
        QPoint(largura - margemDosBotoes - sair.width(), topo(sairDesenhado, sair.height())), sair);
    const QRect lugarDoAtualizar(
        QPoint(lugarDoSair.left() - entreOsBotoes - atualizar.width(), topo(atualizarDesenhado, atualizar.height())),
        atualizar);
    const QRect lugarDoChk(QPoint(chkDesenhado.left(), topo(chkDesenhado, chk.height())), chk);
    const int esquerdaDaBarra = lugarDoChk.right() + 1 + antesDaBarra;
    j.chkNumlanc->setGeometry(lugarDoChk);
    j.Progresso->setGeometry(esquerdaDaBarra, topo(barraDesenhada, barraDesenhada.height()),
        std::min(barraDesenhada.width(), lugarDoAtualizar.left() - depoisDaBarra - esquerdaDaBarra),
        barraDesenhada.height());
    j.BtnAtualizar->setGeometry(lugarDoAtualizar);
    j.BtnSair->setGeometry(lugarDoSair);

    j.Panel1->setGeometry(0, 0, largura, altura1);
    j.Panel2->setGeometry(0, altura1, largura, altura2);
    j.Panel3->setGeometry(0, altura1 + altura2, largura, altura3);
    // The drawn window has a line below its last panel.
    j.setFixedSize(largura, std::max(tamanhoDesenhado_.height(), altura1 + altura2 + altura3));
}

bool TDisposicaoDaJanela::eventFilter(QObject* objeto, QEvent* evento)
{
    if ((objeto == &janela_ && evento->type() == QEvent::Show)
        || (objeto != &janela_ && evento->type() == QEvent::LayoutRequest))
        Dispor();
    return QObject::eventFilter(objeto, evento);
}
