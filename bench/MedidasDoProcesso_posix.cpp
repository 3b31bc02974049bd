/*
 * Takes the process's peak resident memory and the calling thread's processor time from POSIX
 * calls; a failed call becomes a std::system_error carrying errno.
 */
#include "MedidasDoProcesso.h"

#include <cerrno>
#include <ctime>
#include <system_error>

#include <sys/resource.h>

namespace {

[[noreturn]] void FalhaPosix(const char* onde)
{
    throw std::system_error(errno, std::generic_category(), onde);
}

} // namespace

std::uint64_t PicoDeMemoriaResidente()
{
    rusage uso {};
    if (getrusage(RUSAGE_SELF, &uso) != 0)
        FalhaPosix("getrusage");
    // Linux gives kilobytes.
    return static_cast<std::uint64_t>(uso.ru_maxrss) * 1024;
}

std::chrono::nanoseconds TempoDeCpuDaThread()
{
    timespec tempo {};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &tempo) != 0)
        FalhaPosix("clock_gettime");
    // Both fields count: 2 s and 5 ns give 2000000005 ns.
    return std::chrono::seconds(tempo.tv_sec) + std::chrono::nanoseconds(tempo.tv_nsec);
}
