#pragma once

#include <chrono>
#include <cstdint>

// What the benchmark measures of its own process; the programs never ask.

// The most memory this process has held resident so far, in bytes.
std::uint64_t PicoDeMemoriaResidente();

// The processor time the calling thread has used so far, its own and the system's for it.
std::chrono::nanoseconds TempoDeCpuDaThread();
