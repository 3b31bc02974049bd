#include "AndamentoNaTela.h"

#include <QPlainTextEdit>
#include <QProgressBar>

TAndamentoNaTela::TAndamentoNaTela(QProgressBar& barra, QPlainTextEdit* memo)
    : barra_(barra)
    , memo_(memo)
{
    relogio_.setSingleShot(true);
    relogio_.setInterval(kMsEntreMudancas);
    connect(&relogio_, &QTimer::timeout, this, &TAndamentoNaTela::Mostrar);
}

void TAndamentoNaTela::Anotar(const QString& linha)
{
    linhas_ << linha;
    Agendar();
}

void TAndamentoNaTela::Avancar(int n, int total)
{
    progresso_ = { n, total };
    Agendar();
}

void TAndamentoNaTela::Agendar()
{
    if (!relogio_.isActive())
        relogio_.start();
}

void TAndamentoNaTela::Mostrar()
{
    relogio_.stop();
    if (memo_ != nullptr && !linhas_.isEmpty()) {
        // One addition for them all, the memo's text as line by line, where an empty line added
        // to an empty memo leaves it empty.
        if (memo_->document()->isEmpty()) {
            while (!linhas_.isEmpty() && linhas_.front().isEmpty())
                linhas_.removeFirst();
        }
        if (!linhas_.isEmpty())
            memo_->appendPlainText(linhas_.join('\n'));
    }
    linhas_.clear();
    if (progresso_) {
        barra_.setRange(0, progresso_->second);
        barra_.setValue(progresso_->first);
        progresso_.reset();
    }
}
