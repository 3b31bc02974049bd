#pragma once

#include "AtualizacaoSequenciador.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <memory>

// One update run on a thread of its own, so that the window stays responsive.
// Log lines and progress arrive as queued signals, in the order written.
class TTrabalhoDeAtualizacao : public QObject, private TObservadorDaAtualizacao {
    Q_OBJECT
public:
    TTrabalhoDeAtualizacao(TDM& dm, std::int32_t filial, OpcaoNlanc nlanc);
    ~TTrabalhoDeAtualizacao() override;

    void Iniciar();
    // Asks the run to stop and cancels the statement in progress; returns at once.
    void PedirParada();
    // Waits for the run's thread to end.
    void Aguardar();

signals:
    void LinhaRegistrada(const QString& linha);
    void ProgressoMudou(int n, int total);
    // A run stopped on request reports neither.
    void Concluiu(const QStringList& naoEncontradas);
    void Falhou(const QString& erro);
    // Last of all, however the run ended.
    void Encerrado();

private:
    void Linha(const std::string& texto) override;
    void Progresso(std::size_t n, std::size_t total) override;
    void Executar();

    TAtualizacaoSequenciador atualizacao_;
    OpcaoNlanc nlanc_;
    std::unique_ptr<QThread> thread_;
};
