#pragma once

#include "UDM.h"

#include <atomic>
#include <mutex>

// A stop asked from another thread. In a cancellable stretch the statement in progress is
// cancelled on the server; an inseparable stretch always runs to its end.
class TParada {
public:
    explicit TParada(TDM& dm) : dm_(dm) {}

    // From any thread; returns at once.
    void Pedir();
    bool Pedida() const { return pedida_; }

    void PermitirCancelamento();
    // From here on nothing is cancelled; false when a stop came first, and the caller stops.
    bool EntrarNoInseparavel();

private:
    TDM& dm_;
    std::atomic<bool> pedida_ { false };
    std::mutex mutex_;
    bool cancelavel_ = false;
};
