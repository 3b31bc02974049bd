#pragma once

#include "AndamentoNaTela.h"
#include "Configuracao.h"
#include "EsperaPeloServidor.h"
#include "Mensagens.h"
#include "AtualizacaoEmSegundoPlano.h"
#include "RegistroDaAtualizacao.h"
#include "ResumoDaAtualizacao.h"
#include "ParadaDasAtualizacoes.h"
#include "UDM.h"

#include <QTimer>
#include <QWidget>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TFPreviaDaAtualizacao;
class TFTabelasNaoEncontradas;

// The main window: the branch, the sequencer listing, and the update run.
class TFMain : public QWidget {
    Q_OBJECT
public:
    // Each run leaves its record in the first of pastasDosRegistros that takes it. The start-up
    // begins here and goes on in the message loop; the window shows itself once it has ended.
    TFMain(TDM& dm, TCaixasDeMensagem& caixas,
        std::vector<std::filesystem::path> pastasDosRegistros = PastasDosRegistros());
    ~TFMain() override;

    // A run's thread is there: running, or stopping for the window's closing.
    bool EmAtualizacao() const { return emSegundoPlano_ != nullptr && emSegundoPlano_->Iniciada(); }
    // Nothing under way: no wait on the server, no question, no preview, no run.
    bool Ociosa() const { return estado_ == Estado::Livre; }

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
    // The preview: Alt+P, or the context menu of "&Atualizar". Not one of the window's controls.
    QAction* AcaoPrevia;

    void FormCreate();
    // Once the start-up's boxes are closed, as the window shows itself; then Aberta.
    void FormShow();
    void BtnSairClick();
    void BtnAtualizarClick();
    // The run's reading without writing, in a small window whose "Confirmar" then starts the run.
    void MostrarPrevia();

signals:
    // The start-up has ended, on the server and in its boxes, and the window has shown itself: as
    // the program always did, a failed start-up's boxes come before the window.
    void Aberta();
    // A run has ended, whatever the outcome, and the boxes of its end are closed.
    void AtualizacaoTerminada();
    // The window has closed for good. It may have been hidden before (closed while it waited on
    // the server), and a hidden window's closing does not end the message loop by itself.
    void Fechada();

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    // What the window is doing: the button, the closing and the guards follow it alone.
    enum class Estado {
        Livre,
        Esperando,   // on the server, behind the "Conectando a …" box
        Perguntando, // the NLanc question is open
        NaPrevia,
        Executando,
        // Closed while waiting, in the preview or in a run: it closes once that has ended.
        Fechando,
    };
    void MudarEstado(Estado novo);
    // A step on the server, as Esperando. Only from a state that has no step in progress (the
    // start-up, Livre, Perguntando), so the wait never refuses it. When depois runs the window is
    // Livre again, or still Fechando.
    template <class T>
    void Esperar(std::function<T()> passo, std::function<void(DesfechoDoPasso<T>)> depois);
    void MontarControles();
    // After the start-up's step: its boxes, then the window.
    void TerminarAbertura(DesfechoDoPasso<std::optional<std::string>> desfecho);
    void MostrarJanela();
    void AtualizarContagem();
    // What was under way when the window was closed has ended: it closes now.
    void TerminarFechamento();
    // A click's run or preview: its life, from the branch check to its record.
    void PrepararAtualizacao(bool previa);
    // The branch check that comes before a run or a preview, off the window's thread; depois
    // runs with the branch unless it failed (and was reported, and for a run recorded) or the
    // window is closing.
    void VerificarFilial(std::function<void(std::int32_t filial)> depois);
    void FilialVerificada(TVidaDaAtualizacao& vida, const DesfechoDoPasso<std::int32_t>& desfecho,
        const std::function<void(std::int32_t filial)>& depois);
    // From the checked branch: the NLanc question and its second check when ticked, then the run.
    void IniciarAtualizacao(std::int32_t filial);
    void NlancRespondida(TCaixasDeMensagem::Resposta resposta);
    void ComecarAtualizacao(std::int32_t filial, OpcaoNlanc nlanc);
    void AvisoDaAtualizacao(const QString& aviso);
    void AbrirPrevia(std::int32_t filial);
    void PreviaFechada(bool confirmada);
    void AtualizacaoTerminou(
        DesfechoDaAtualizacao desfecho, const QStringList& naoEncontradas, const QString& erro);
    void MostrarNaoEncontradas(const QStringList& nomes);
    void NaoEncontradasFechada();
    // The run's end, its boxes closed: the window is free again, or closes.
    void DepoisDaAtualizacao();
    // Closing during a run: while it is in the NLanc block, which must finish, a box says so.
    void AcompanharOFim();
    void VigiarOFim();

    TDM& dm_;
    TCaixasDeMensagem& caixas_;
    // The settings file, read once at start-up: what it connects with, the branch code (also for a
    // run that has to connect again after a failed start-up), each run's modes, and the server
    // that the waits name.
    Configuracao ini_;
    // Where the NLanc journals go, beside the settings file and in the user's data folder; none
    // when the program's folder is unknown, and then no branch check gets through.
    TDiarioNlanc diarioNlanc_ { {} };
    QString servidor_;
    // Closing the window: before the wait, whose steps may keep a run's life until they end.
    TParadaDasAtualizacoes parada_;
    TEsperaPeloServidor espera_;
    Estado estado_ = Estado::Livre;

    std::vector<std::filesystem::path> pastasDosRegistros_;
    std::unique_ptr<TFPreviaDaAtualizacao> previa_;
    std::unique_ptr<TFTabelasNaoEncontradas> naoEncontradas_;
    std::unique_ptr<TAtualizacaoEmSegundoPlano> emSegundoPlano_;
    std::unique_ptr<TAndamentoNaTela> andamento_;
    std::unique_ptr<QLabel> avisoDoFim_;
    QTimer vigiaDoFim_;
};
