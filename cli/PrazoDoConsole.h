#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TParadaDasAtualizacoes;

// After a Ctrl+C a run stops within seconds (its statement cancelled on the server, or its link
// dropped), but a connect that a dead network or name server holds cannot be interrupted. So a
// program not done kAteSair after the Ctrl+C ends through encerrar, as stopped; the NLanc block
// is waited for first however long it takes, and the run then gets a moment to stop by itself.
class TPrazoDoConsole {
public:
    static constexpr std::chrono::milliseconds kAteSair { 3500 };

    // The NLanc block is parada's.
    TPrazoDoConsole(TParadaDasAtualizacoes& parada, std::function<void()> encerrar);
    ~TPrazoDoConsole();
    TPrazoDoConsole(const TPrazoDoConsole&) = delete;
    TPrazoDoConsole& operator=(const TPrazoDoConsole&) = delete;

    // From the Ctrl+C thread; the first call counts.
    void Iniciar();

private:
    void Vigiar();

    TParadaDasAtualizacoes& parada_;
    std::function<void()> encerrar_;
    std::mutex mutex_;
    std::condition_variable mudou_;
    bool pronto_ = false;
    std::thread thread_;
};
