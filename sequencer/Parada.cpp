#include "Parada.h"

TParada::~TParada()
{
    if (cancelador_.joinable())
        cancelador_.join();
}

void TParada::Pedir()
{
    if (pedida_.exchange(true))
        return;
    // Cancelling opens a second connection, which a frozen server makes wait.
    cancelador_ = std::thread([this] {
        // Held while cancelling, so that an inseparable stretch cannot begin under a cancellation.
        std::lock_guard trava(mutex_);
        if (!cancelavel_)
            return;
        try {
            dm_.CancelarComandoEmCurso();
        } catch (const std::exception&) {
            // The statement then ends on its own; the run stops at its next check.
        }
    });
}

void TParada::PermitirCancelamento()
{
    std::lock_guard trava(mutex_);
    cancelavel_ = true;
}

bool TParada::EntrarNoInseparavel()
{
    std::lock_guard trava(mutex_);
    cancelavel_ = false;
    return !pedida_;
}
