#pragma once

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Arial by pixel height, as the windows were drawn; fontconfig gives Liberation Sans on Linux.
inline QFont FonteArial(int alturaEmPixels)
{
    QFont fonte(QStringLiteral("Arial"));
    fonte.setPixelSize(alturaEmPixels);
    return fonte;
}

inline void CentrarNaTela(QWidget& janela)
{
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        QRect area(QPoint(), janela.size());
        area.moveCenter(tela->availableGeometry().center());
        janela.move(area.topLeft());
    }
}
