#pragma once

#include "AtualizacaoSequenciador.h"
#include "ResumoDaAtualizacao.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <filesystem>
#include <memory>
#include <vector>

// One update run (or its preview) on a thread of its own, so that the window stays responsive.
// Log lines, progress and notices arrive as queued signals, in the order written.
class TAtualizacaoEmSegundoPlano : public QObject, private TObservadorDaAtualizacao {
    Q_OBJECT
public:
    TAtualizacaoEmSegundoPlano(TDM& dm, std::int32_t filial, OpcaoNlanc nlanc, const TDiarioNlanc& diarioNlanc);
    ~TAtualizacaoEmSegundoPlano() override;

    // Before Iniciar: the run's record, begun with who and where, goes to the first of the
    // folders that takes it when the run ends.
    void RegistrarEm(ResumoDaAtualizacao inicio, std::vector<std::filesystem::path> pastas);
    void Iniciar();
    // The preview instead of the run (nlanc too unless NaoAjustar); it leaves no record.
    void IniciarPrevia();
    // Once it has ended: what each table came to.
    const ResumoDaAtualizacao& Resumo() const { return coletor_.resumo; }
    // Before Iniciar: [Quorvel] rapido in the settings file.
    void UsarModoRapido(bool rapido) { atualizacao_.UsarModoRapido(rapido); }
    // Before Iniciar: [Quorvel] descer=0 in the settings file.
    void PermitirDescer(bool permitir) { atualizacao_.PermitirDescer(permitir); }
    // Asks the run to stop and cancels the statement in progress; returns at once.
    void PedirParada();
    // From the UI thread while it runs: it is in the NLanc block, which nothing stops.
    bool NoInseparavel() const { return atualizacao_.NoInseparavel(); }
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
    void Comecar(bool previa);
    void Executar(bool previa);

    TColetorDaAtualizacao coletor_;
    TAtualizacaoSequenciador atualizacao_;
    OpcaoNlanc nlanc_;
    std::vector<std::filesystem::path> pastasDosRegistros_;
    std::unique_ptr<QThread> thread_;
};
