#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls until the condition holds; false after the limit. Only for code without Qt: a test with
// an event loop uses QTest::qWaitFor, which keeps the loop running.
inline bool EsperarAte(const std::function<bool()>& condicao, std::chrono::milliseconds limite,
    std::chrono::milliseconds intervalo = std::chrono::milliseconds(10))
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!condicao()) {
        if (std::chrono::steady_clock::now() > fim)
            return false;
        std::this_thread::sleep_for(intervalo);
    }
    return true;
}
