#pragma once

#include "UDM.h"

#include <chrono>
#include <memory>

// A stop asked from another thread. In a cancellable stretch the statement in progress is
// cancelled on the server; an inseparable stretch always runs to its end.
class TParada {
public:
    // A cancellation that has not reached the server by then drops the link instead.
    static constexpr std::chrono::milliseconds kPrazoDoCancelamento { 2500 };

    explicit TParada(TDM& dm);
    // Waits as AguardarCancelamento does.
    ~TParada();
    TParada(const TParada&) = delete;
    TParada& operator=(const TParada&) = delete;

    // From any thread; returns at once, the cancellation going on threads of its own.
    void Pedir();
    bool Pedida() const;
    // A cancellation was sent while the run could be cancelled: an error of the run from then on
    // is the stop's doing, not one of its own.
    bool Cancelou() const;

    void PermitirCancelamento();
    // From here on nothing is cancelled; false when a stop came first, and the caller stops.
    bool EntrarNoInseparavel();
    // From any thread: an inseparable stretch is under way, and nothing may end it.
    bool NoInseparavel() const;
    // The run is over: nothing of it is cancellable or inseparable any more.
    void Encerrar();
    // Waits for a cancellation under way, up to its deadline; one still blocked in the client
    // library after it is left to end on its own (a TThreadSolta).
    void AguardarCancelamento();

private:
    struct Estado;
    TDM& dm_;
    std::shared_ptr<Estado> estado_;
};

// A thread that a stop or a closing window may leave blocked in the client library: a connect
// that a dead network or name server holds for many seconds, which the library cannot interrupt.
// Counted while it runs, so that the program can end without waiting for it.
class TThreadSolta {
public:
    TThreadSolta();
    ~TThreadSolta();
    TThreadSolta(const TThreadSolta&) = delete;
    TThreadSolta& operator=(const TThreadSolta&) = delete;
};

bool HaThreadsSoltas();

// For the end of a program. Returns when no thread is loose. Otherwise the process ends here with
// codigo, the standard streams flushed and nothing destroyed: a loose thread may still use the data
// module, and waiting for it is what the program must not do.
void EncerrarSeHouverThreadsSoltas(int codigo);
