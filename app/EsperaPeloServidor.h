#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// What a step on the server came to, told on the window's thread.
template <class T>
struct DesfechoDoPasso {
    // What it returned; empty when it raised, or when it was left to end on its own.
    std::optional<T> valor;
    // What it raised; null when it returned, or when it was left to end on its own.
    std::exception_ptr erro;
};

// Runs a step that talks to the server on a thread of its own and returns at once, the UI thread
// going on with its events; a step that takes more than a moment shows a small
// "Conectando a <host>…" box. The step's end is told on the UI thread, with what it returned or
// raised.
class TEsperaPeloServidor : public QObject {
    Q_OBJECT
public:
    TEsperaPeloServidor();
    // Waits for a step still running. Only a test gets here so: the program ends before, without
    // waiting (EncerrarSeHouverThreadsSoltas).
    ~TEsperaPeloServidor() override;

    // One step at a time: while one is in progress, another is refused with std::logic_error and
    // the one in progress goes on untouched. A step's blocked call is the caller's to make fail
    // (by dropping its link) when it abandons the step. A connect cannot be made to fail: a step
    // still running kMsAteSoltar after it was abandoned is left to end on its own (a
    // TThreadSolta), and depois runs without its outcome (neither value nor error), which happens
    // to an abandoned step only. So the step must capture only what outlives the window's calls:
    // the window itself, the data module, or state it shares.
    template <class T>
    void Iniciar(const QString& servidor, std::function<T()> passo, std::function<void(DesfechoDoPasso<T>)> depois)
    {
        // Written by the step's thread, read here once it has finished; one left to end on its
        // own keeps it until then, and nobody reads it.
        auto desfecho = std::make_shared<DesfechoDoPasso<T>>();
        IniciarPasso(
            servidor,
            [desfecho, passo = std::move(passo)] {
                try {
                    desfecho->valor = passo();
                } catch (...) {
                    desfecho->erro = std::current_exception();
                }
            },
            [desfecho, depois = std::move(depois)](bool terminou) {
                depois(terminou ? std::move(*desfecho) : DesfechoDoPasso<T> {});
            });
    }

    // A step is in progress: started, and not yet told to what comes after it.
    bool EmCurso() const { return emCurso_ != nullptr; }
    // The window is closing: the step is let go of once kMsAteSoltar has passed.
    void Abandonar();

    static constexpr int kMsAteOAviso = 150;
    static constexpr int kMsAteSoltar = 2500;

private:
    struct Passo;
    // terminou: the step ran to its end; false for one left to end on its own.
    using Fim = std::function<void(bool terminou)>;
    void IniciarPasso(const QString& servidor, std::function<void()> corpo, Fim fim);
    void PassoTerminou(Passo* passo);
    void Soltar();
    // The step is over for the window, ended or left to end on its own: its box goes.
    std::unique_ptr<Passo> Encerrar();

    std::unique_ptr<Passo> emCurso_;
    bool abandonada_ = false;
    std::vector<std::unique_ptr<Passo>> soltos_;
};
