/*
 * Asks Windows for the process's peak working set and the calling thread's kernel and user times,
 * throwing std::system_error with the GetLastError code when a call fails.
 */
#include "MedidasDoProcesso.h"

#include <system_error>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// Version 2 maps the calls to kernel32's K32 entry points, so no psapi library needs linking.
#undef PSAPI_VERSION
#define PSAPI_VERSION 2
#include <psapi.h>

namespace {

[[noreturn]] void FalhaWindows(const char* onde)
{
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), onde);
}

} // namespace

std::uint64_t PicoDeMemoriaResidente()
{
    PROCESS_MEMORY_COUNTERS contadores {};
    contadores.cb = sizeof(contadores);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &contadores, sizeof(contadores)))
        FalhaWindows("GetProcessMemoryInfo");
    return contadores.PeakWorkingSetSize;
}

std::chrono::nanoseconds TempoDeCpuDaThread()
{
    // GetThreadTimes needs all four outputs, though only sistema and usuario are used.
    FILETIME criacao {};
    FILETIME fim {};
    FILETIME sistema {};
    FILETIME usuario {};
    if (!GetThreadTimes(GetCurrentThread(), &criacao, &fim, &sistema, &usuario))
        FalhaWindows("GetThreadTimes");
    // In units of 100 ns.
    const auto unidades = [](const FILETIME& t) {
        // High half 1 and low half 5 give 4294967301; the low half is unsigned, so widening it
        // brings in no sign bits.
        return (static_cast<std::int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return std::chrono::nanoseconds((unidades(sistema) + unidades(usuario)) * 100);
}
