/*
 * Runs a watcher thread that calls encerrar_ when the program outlasts its deadline. Iniciar
 * starts it at most once; the destructor sets pronto_, wakes it and joins it.
 */
#include "PrazoDoConsole.h"

#include "Parada.h"
#include "ParadaDasAtualizacoes.h"

TPrazoDoConsole::TPrazoDoConsole(TParadaDasAtualizacoes& parada, std::function<void()> encerrar)
    : parada_(parada)
    , encerrar_(std::move(encerrar))
{
}

TPrazoDoConsole::~TPrazoDoConsole()
{
    {
        std::lock_guard trava(mutex_);
        pronto_ = true;
    }
    mudou_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TPrazoDoConsole::Iniciar()
{
    std::lock_guard trava(mutex_);
    if (thread_.joinable() || pronto_)
        return;
    thread_ = std::thread([this] { Vigiar(); });
}

void TPrazoDoConsole::Vigiar()
{
    using Relogio = std::chrono::steady_clock;
    std::unique_lock trava(mutex_);
    auto limite = Relogio::now() + kAteSair;
    bool noBloco = false;
    for (;;) {
        if (mudou_.wait_until(trava, limite, [this] { return pronto_; }))
            return;
        // parada_ takes a lock of its own, so it is asked with mutex_ released.
        trava.unlock();
        const bool agora = parada_.NoInseparavel();
        trava.lock();
        if (agora) {
            noBloco = true;
            // While the block lasts the deadline keeps moving, looked at again every 100 ms; the
            // first look after it grants kPrazoDoCancelamento once.
            limite = Relogio::now() + std::chrono::milliseconds(100);
        } else if (noBloco) {
            noBloco = false;
            limite = Relogio::now() + TParada::kPrazoDoCancelamento;
        } else {
            trava.unlock();
            encerrar_();
            return;
        }
    }
}
