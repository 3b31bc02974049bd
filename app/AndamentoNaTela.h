#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <utility>

class QPlainTextEdit;
class QProgressBar;

// A run's log lines and progress as a window shows them: gathered, and shown together at most
// every kMsEntreMudancas. Each change of the memo or of the bar costs a layout, a paint and, with
// a screen reader on, accessibility events over its bus; the run makes one per line and per table.
class TAndamentoNaTela : public QObject {
    Q_OBJECT
public:
    // memo may be null, for a window that shows only the bar.
    explicit TAndamentoNaTela(QProgressBar& barra, QPlainTextEdit* memo = nullptr);

    void Anotar(const QString& linha);
    void Avancar(int n, int total);
    // What is gathered, at once: before a box, and when the run ends.
    void Mostrar();

    static constexpr int kMsEntreMudancas = 200;

private:
    void Agendar();

    QProgressBar& barra_;
    QPlainTextEdit* memo_;
    QStringList linhas_;
    std::optional<std::pair<int, int>> progresso_;
    QTimer relogio_;
};
