#pragma once

#include <QHash>
#include <QObject>
#include <QRect>
#include <QSize>

class TFMain;
class QWidget;

// The main window's controls at the places they were drawn at, each grown to what its text needs
// in the font it is shown in (a larger system font, a text-size setting, wine's fallback for
// Arial), in the same order; the window's fixed size grows with them. Again whenever a text
// changes, and as the window shows itself.
class TDisposicaoDaJanela : public QObject {
public:
    // The places the controls have now are the least they take.
    explicit TDisposicaoDaJanela(TFMain& janela);

    void Dispor();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QRect Desenhado(const QWidget* controle) const { return desenhados_.value(controle); }
    // The drawn place, grown to the control's size hint.
    QSize Necessario(const QWidget* controle) const;

    TFMain& janela_;
    QHash<const QWidget*, QRect> desenhados_;
    QSize tamanhoDesenhado_;
};
