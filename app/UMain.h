#pragma once

#include "EsperaPeloServidor.h"
#include "Mensagens.h"
#include "AtualizacaoEmSegundoPlano.h"
#include "UDM.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TFTabelasNaoEncontradas;

// The main window: the branch, the sequencer listing, and the update run.
class TFMain : public QWidget {
    Q_OBJECT
public:
    TFMain(TDM& dm, TCaixasDeMensagem& caixas);
    ~TFMain() override;

    bool EmExecucao() const { return emSegundoPlano_ != nullptr; }

    QFrame* Panel1;
    QFrame* Panel2;
    QFrame* Panel3;
    QGroupBox* GroupBox1;
    QPushButton* BtnSair;
    QPushButton* BtnAtualizar;
    QLabel* LblFilial;
    QLabel* LblTabelas;
    QPlainTextEdit* ListTables;
    QCheckBox* chkNumlanc;
    QProgressBar* Progresso;

    void FormCreate();
    void FormShow();
    void BtnSairClick();
    void BtnAtualizarClick();

signals:
    // A run has ended, whatever the outcome, and its boxes are closed.
    void AtualizacaoTerminada();

protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    void MontarControles();
    void AtualizarContagem();
    void IniciarAtualizacao(std::int32_t filial);
    void AtualizacaoTerminou(
        TAtualizacaoEmSegundoPlano::Desfecho desfecho, const QStringList& naoEncontradas, const QString& erro);

    TDM& dm_;
    TCaixasDeMensagem& caixas_;
    // Read at start-up: the branch code, for a run that has to connect again after a failed
    // start-up, and the server that the waits name.
    std::string codFisica_;
    QString servidor_;
    TEsperaPeloServidor espera_;
    bool mostrada_ = false;
    bool fecharAoTerminar_ = false;

    std::unique_ptr<TFTabelasNaoEncontradas> naoEncontradas_;
    std::unique_ptr<TAtualizacaoEmSegundoPlano> emSegundoPlano_;
};
