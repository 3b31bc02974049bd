/*
 * Builds a read-only text window of fixed size that starts empty: the names must be put into
 * MemNaoEncontradas from outside, and with no parent the dialog belongs to its creator.
 */
#include "UTabelasNaoEncontradas.h"

#include "Janela.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TFTabelasNaoEncontradas::TFTabelasNaoEncontradas()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
              | Qt::MSWindowsFixedSizeDialogHint)
    , MemNaoEncontradas(new QPlainTextEdit(this))
{
    setObjectName("FTabelasNaoEncontradas");
    setWindowTitle(QStringLiteral("Tabelas não encontradas"));
    setFixedSize(300, 224);

    MemNaoEncontradas->setObjectName("MemNaoEncontradas");
    MemNaoEncontradas->setReadOnly(true);
    MemNaoEncontradas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fonte = FonteArial(13);
    fonte.setBold(true);
    MemNaoEncontradas->setFont(fonte);

    auto* layout = new QVBoxLayout(this);
    // Without margins the text area fills the whole 300 by 224 window.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MemNaoEncontradas);

    CentrarNaTela(*this);
}
