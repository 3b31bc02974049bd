#include "MedidasDoProcesso.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(TempoDeCpuDaThread, GrowsWhileTheThreadWorksAndHardlyWhileItSleeps)
{
    const auto inicio = TempoDeCpuDaThread();
    std::this_thread::sleep_for(200ms);
    const auto dormindo = TempoDeCpuDaThread() - inicio;
    EXPECT_LT(dormindo, 50ms);

    // Ends only if the time grows with the work.
    while (TempoDeCpuDaThread() - inicio < 30ms) {
    }

    // Another thread's work is not this one's.
    const auto antes = TempoDeCpuDaThread();
    std::thread([] {
        const auto comeco = TempoDeCpuDaThread();
        while (TempoDeCpuDaThread() - comeco < 30ms) {
        }
    }).join();
    EXPECT_LT(TempoDeCpuDaThread() - antes, 20ms);
}
