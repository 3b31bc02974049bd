#pragma once

#include "UDM.h"

#include <atomic>
#include <mutex>
#include <thread>

// A stop asked from another thread. In a cancellable stretch the statement in progress is
// cancelled on the server; an inseparable stretch always runs to its end.
class TParada {
public:
    explicit TParada(TDM& dm) : dm_(dm) {}
    ~TParada();
    TParada(const TParada&) = delete;
    TParada& operator=(const TParada&) = delete;

    // From any thread; returns at once, the cancellation going on a thread of its own.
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
    std::thread cancelador_;
};
