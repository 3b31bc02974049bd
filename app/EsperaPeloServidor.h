#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

// Runs a step that talks to the server on a thread of its own and returns at once, the UI thread
// going on with its events; a step that takes more than a moment shows a small
// "Conectando a <host>…" box. The step's end is told on the UI thread, with what it raised.
class TEsperaPeloServidor : public QObject {
    Q_OBJECT
public:
    // What comes after the step, on the UI thread: erro is what the step raised, null for nothing.
    using Depois = std::function<void(std::exception_ptr erro)>;

    TEsperaPeloServidor();
    // Waits for a step still running. Only a test gets here so: the program ends before, without
    // waiting (EncerrarSeHouverThreadsSoltas).
    ~TEsperaPeloServidor() override;

    // One step at a time. cancelar runs on the UI thread when the step is abandoned: it must make
    // a blocked call of the step fail (drop the link). A connect cannot be made to fail: a step
    // still running kMsAteSoltar after it was abandoned is left to end on its own (a
    // TThreadSolta), and depois runs without its outcome (null). So the step must capture only
    // what outlives the window's calls: the window itself, the data module, or state it shares.
    void Iniciar(const QString& servidor, std::function<void()> passo, std::function<void()> cancelar, Depois depois);

    // The window is closing: the step should end without starting anything new.
    void Abandonar();
    // For the step: true once abandoned.
    bool Abandonada() const { return abandonada_; }

    static constexpr int kMsAteOAviso = 150;
    static constexpr int kMsAteSoltar = 2500;

private:
    struct Passo;
    void PassoTerminou(Passo* passo);
    void Soltar();
    // The step is over for the window, ended or left to end on its own: its box goes.
    std::unique_ptr<Passo> Encerrar();

    std::unique_ptr<Passo> emCurso_;
    std::atomic<bool> abandonada_ { false };
    std::vector<std::unique_ptr<Passo>> soltos_;
};
