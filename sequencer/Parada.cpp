#include "Parada.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> threadsSoltas { 0 };

} // namespace

// Shared with the threads that cancel, which may outlive the run.
struct TParada::Estado {
    std::mutex mutex;
    std::condition_variable mudou;
    std::atomic<bool> pedida { false };
    std::atomic<bool> cancelou { false };
    std::atomic<bool> inseparavel { false };
    bool cancelavel = false;
    bool cancelando = false;
    std::chrono::steady_clock::time_point prazo {};
};

TParada::TParada(TDM& dm)
    : dm_(dm)
    , estado_(std::make_shared<Estado>())
{
}

TParada::~TParada()
{
    AguardarCancelamento();
}

void TParada::AguardarCancelamento()
{
    std::unique_lock trava(estado_->mutex);
    estado_->mudou.wait_until(trava, estado_->prazo, [&] { return !estado_->cancelando; });
}

void TParada::Pedir()
{
    const std::shared_ptr<Estado> e = estado_;
    if (e->pedida.exchange(true))
        return;
    {
        // An inseparable stretch that has begun is never cancelled; one that has not will not
        // begin now (EntrarNoInseparavel sees the stop).
        std::lock_guard trava(e->mutex);
        if (!e->cancelavel)
            return;
        e->cancelando = true;
        e->cancelou = true;
        e->prazo = std::chrono::steady_clock::now() + kPrazoDoCancelamento;
    }
    TDM& dm = dm_;
    // KILL QUERY goes over a second connection, whose connect a frozen server, a dead link or a
    // name server that does not answer can hold for many seconds.
    std::thread([e, &dm] {
        const TThreadSolta solta;
        try {
            dm.CancelarComandoEmCurso();
        } catch (const std::exception&) {
            // The statement then ends on its own, or by the dropped link below.
        }
        std::lock_guard trava(e->mutex);
        e->cancelando = false;
        e->mudou.notify_all();
    }).detach();
    // Past the deadline the run's own link is dropped, and its statement fails at once.
    std::thread([e, &dm] {
        const TThreadSolta solta;
        std::unique_lock trava(e->mutex);
        if (!e->mudou.wait_until(trava, e->prazo, [&] { return !e->cancelando; }))
            dm.Conexao.cancel();
    }).detach();
}

bool TParada::Pedida() const
{
    return estado_->pedida;
}

bool TParada::Cancelou() const
{
    return estado_->cancelou;
}

void TParada::PermitirCancelamento()
{
    std::lock_guard trava(estado_->mutex);
    estado_->cancelavel = true;
    estado_->inseparavel = false;
}

bool TParada::EntrarNoInseparavel()
{
    Estado& e = *estado_;
    std::unique_lock trava(e.mutex);
    e.cancelavel = false;
    // Marked even when refused: a caller that goes on regardless is not to be cut short either.
    e.inseparavel = true;
    if (!e.pedida)
        return true;
    // A cancellation under way lands before the caller's next statement, or the link is gone.
    e.mudou.wait_until(trava, e.prazo, [&] { return !e.cancelando; });
    return false;
}

bool TParada::NoInseparavel() const
{
    return estado_->inseparavel;
}

void TParada::Encerrar()
{
    std::lock_guard trava(estado_->mutex);
    estado_->cancelavel = false;
    estado_->inseparavel = false;
}

TThreadSolta::TThreadSolta()
{
    ++threadsSoltas;
}

TThreadSolta::~TThreadSolta()
{
    --threadsSoltas;
}

bool HaThreadsSoltas()
{
    return threadsSoltas > 0;
}

void EncerrarSeHouverThreadsSoltas(int codigo)
{
    if (!HaThreadsSoltas())
        return;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // No destructor runs: what a loose thread uses stays as it is until the process is gone.
    std::_Exit(codigo);
}
