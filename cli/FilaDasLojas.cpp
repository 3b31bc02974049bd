/*
 * Hands out store indices from one counter under a mutex: each worker takes the next until none is
 * left, and the last to leave wakes Esperar.
 */
#include "FilaDasLojas.h"

#include <algorithm>
#include <system_error>

TFilaDasLojas::TFilaDasLojas(std::size_t total, std::size_t paralelo, std::function<void(std::size_t)> atualizarLoja)
    : atualizarLoja_(std::move(atualizarLoja))
    , total_(total)
{
    const std::size_t quantas = std::min(total, std::max<std::size_t>(paralelo, 1));
    threads_.reserve(quantas);
    for (std::size_t i = 0; i < quantas; ++i) {
        {
            // Counted before the thread exists: a worker that found nothing left at once would
            // otherwise take ativas_ below zero.
            std::lock_guard trava(mutex_);
            ++ativas_;
        }
        try {
            threads_.emplace_back([this] { Trabalhar(); });
        } catch (const std::system_error&) {
            {
                std::lock_guard trava(mutex_);
                // This thread never came to be; left counted, it would keep Esperar from ever
                // returning true.
                --ativas_;
            }
            // The system gives no more threads: those it gave take every store in turn.
            if (threads_.empty())
                throw;
            break;
        }
    }
}

TFilaDasLojas::~TFilaDasLojas()
{
    for (std::thread& t : threads_)
        t.join();
}

void TFilaDasLojas::Trabalhar()
{
    for (;;) {
        std::size_t i = 0;
        {
            std::lock_guard trava(mutex_);
            if (proxima_ == total_) {
                if (--ativas_ == 0)
                    terminou_.notify_all();
                return;
            }
            i = proxima_++;
        }
        // Called without the lock, so that other workers can take stores meanwhile.
        atualizarLoja_(i);
    }
}

bool TFilaDasLojas::Esperar(std::chrono::milliseconds ate)
{
    std::unique_lock trava(mutex_);
    return terminou_.wait_for(trava, ate, [this] { return ativas_ == 0; });
}
