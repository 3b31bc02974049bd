#include "FilaDasLojas.h"

#include <algorithm>

TFilaDasLojas::TFilaDasLojas(std::size_t total, std::size_t paralelo, std::function<void(std::size_t)> rodar)
    : rodar_(std::move(rodar))
    , total_(total)
{
    const std::size_t quantas = std::min(total, std::max<std::size_t>(paralelo, 1));
    try {
        for (std::size_t i = 0; i < quantas; ++i) {
            {
                std::lock_guard trava(mutex_);
                ++ativas_;
            }
            threads_.emplace_back([this] { Trabalhar(); });
        }
    } catch (...) {
        // The system refused a thread: what has begun ends before the error goes up.
        {
            std::lock_guard trava(mutex_);
            --ativas_;
            desistiu_ = true;
        }
        for (std::thread& t : threads_)
            t.join();
        throw;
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
            if (desistiu_ || proxima_ == total_) {
                if (--ativas_ == 0)
                    terminou_.notify_all();
                return;
            }
            i = proxima_++;
        }
        rodar_(i);
    }
}

bool TFilaDasLojas::Esperar(std::chrono::milliseconds ate)
{
    std::unique_lock trava(mutex_);
    return terminou_.wait_for(trava, ate, [this] { return ativas_ == 0; });
}
