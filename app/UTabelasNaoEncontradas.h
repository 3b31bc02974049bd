#pragma once

#include <QDialog>

class QPlainTextEdit;

// Lists the catalogue tables that a run did not find.
class TFTabelasNaoEncontradas : public QDialog {
    Q_OBJECT
public:
    TFTabelasNaoEncontradas();

    QPlainTextEdit* MemNaoEncontradas;
};
