#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs atualizarLoja(0) to atualizarLoja(total - 1) on threads of its own, at most paralelo at
// once, each begun in that order as a thread is free: a store that takes long holds one thread,
// never the others. The threads start here: on POSIX they block the stop signals only if the
// caller blocked them before (TInterrupcaoDoConsole). When the system gives fewer threads than paralelo, fewer run at
// once; when it gives none, the constructor throws its std::system_error.
class TFilaDasLojas {
public:
    TFilaDasLojas(std::size_t total, std::size_t paralelo, std::function<void(std::size_t)> atualizarLoja);
    // Waits for what has begun.
    ~TFilaDasLojas();
    TFilaDasLojas(const TFilaDasLojas&) = delete;
    TFilaDasLojas& operator=(const TFilaDasLojas&) = delete;

    // True once every atualizarLoja has returned, waiting at most ate for it.
    bool Esperar(std::chrono::milliseconds ate);

private:
    void Trabalhar();

    std::function<void(std::size_t)> atualizarLoja_;
    std::mutex mutex_;
    std::condition_variable terminou_;
    std::size_t total_;
    std::size_t proxima_ = 0;
    std::size_t ativas_ = 0;
    std::vector<std::thread> threads_;
};
