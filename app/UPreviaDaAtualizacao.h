#pragma once

#include "AndamentoNaTela.h"
#include "AtualizacaoEmSegundoPlano.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The preview of a run: the run's reading on a thread of its own while this window shows its
// progress, then each table's counter now and what the run would write. "Confirmar" accepts it;
// closing it during the reading stops the reading first.
class TFPreviaDaAtualizacao : public QDialog {
    Q_OBJECT
public:
    // The preview's life, its branch checked; nlanc is read too unless NaoAjustar.
    TFPreviaDaAtualizacao(std::unique_ptr<TAtualizacaoEmSegundoPlano> previa, std::int32_t filial, OpcaoNlanc nlanc);
    ~TFPreviaDaAtualizacao() override;

    // The reading has not ended yet, closing or not.
    bool EmCurso() const { return estado_ != Estado::Lida; }

    QPlainTextEdit* MemPrevia;
    QProgressBar* Progresso;
    QPushButton* BtnConfirmar;
    QPushButton* BtnFechar;

signals:
    // The reading has ended and its text is shown.
    void PreviaTerminada();

public slots:
    void reject() override;

private:
    enum class Estado {
        Lendo,
        // Closed during the reading: it goes once the reading has stopped.
        Fechando,
        Lida,
    };
    void Terminou(DesfechoDaAtualizacao desfecho);

    std::unique_ptr<TAtualizacaoEmSegundoPlano> emSegundoPlano_;
    TAndamentoNaTela andamento_;
    Estado estado_ = Estado::Lendo;
};
