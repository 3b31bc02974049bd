#pragma once

#include "ResumoDaAtualizacao.h"
#include "VidaDaAtualizacao.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <filesystem>
#include <memory>
#include <vector>

// One run's life (or its preview's) for the window: its branch checks go through Vida() on the
// waits' threads, its run on a thread of its own, so that the window stays responsive. Log lines,
// progress and notices arrive as queued signals, in the order written.
class TAtualizacaoEmSegundoPlano : public QObject, private TObservadorDaAtualizacao {
    Q_OBJECT
public:
    TAtualizacaoEmSegundoPlano(TDM& dm, const Configuracao& ini, TDiarioNlanc diario, const PedidoDaAtualizacao& pedido,
        std::vector<std::filesystem::path> pastasDosRegistros, TParadaDasAtualizacoes& parada);
    // Stops the run and waits for its thread.
    ~TAtualizacaoEmSegundoPlano() override;

    // For a branch check on a wait's thread, which a closing window may leave running: it keeps
    // the life as long as it runs. Its reports come only from the run, which this object awaits.
    std::shared_ptr<TVidaDaAtualizacao> Vida() const { return vida_; }
    // The run (or the preview) for the checked branch, nlanc the question's answer; its record is
    // written when it ends.
    void Iniciar(std::int32_t filial, OpcaoNlanc nlanc);
    // The run's thread is there, running or ended.
    bool Iniciada() const { return thread_ != nullptr; }
    // Once it has ended: what each table came to.
    const ResumoDaAtualizacao& Resumo() const { return vida_->Resumo(); }
    // Asks the run to stop (its statement in progress cancelled on the server, never inside the
    // NLanc block) or, before it, the branch check (its link dropped); returns at once.
    void PedirParada() { vida_->Parar(); }
    // From the UI thread while it runs: it is in the NLanc block, which nothing stops.
    bool NoInseparavel() const { return vida_->NoInseparavel(); }
    // Waits for the run's thread to end.
    void Aguardar();

signals:
    void LinhaAnotada(const QString& linha);
    void ProgressoMudou(int n, int total);
    void AvisoRecebido(const QString& texto);
    // Last of all (Concluida, Parada or Falhou): the not-found names when completed, the message
    // when failed.
    void Terminou(DesfechoDaAtualizacao desfecho, const QStringList& naoEncontradas, const QString& erro);

private:
    void Anotar(const std::string& texto) override;
    void Progresso(std::size_t n, std::size_t total) override;
    void Aviso(const std::string& texto) override;
    void Executar(std::int32_t filial, OpcaoNlanc nlanc);

    std::shared_ptr<TVidaDaAtualizacao> vida_;
    std::unique_ptr<QThread> thread_;
};
