#include "Plataforma.h"

#include <iostream>
#include <system_error>

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <io.h>
// Version 2 maps the calls to kernel32's K32 entry points, so no psapi library needs linking.
#undef PSAPI_VERSION
#define PSAPI_VERSION 2
#include <psapi.h>

namespace {

[[noreturn]] void FalhaWindows(const char* onde)
{
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), onde);
}

class EcoDesligado {
public:
    EcoDesligado() : console_(GetStdHandle(STD_INPUT_HANDLE))
    {
        if (!GetConsoleMode(console_, &original_))
            FalhaWindows("GetConsoleMode");
        if (!SetConsoleMode(console_, original_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)))
            FalhaWindows("SetConsoleMode");
    }
    ~EcoDesligado() { SetConsoleMode(console_, original_); }
    EcoDesligado(const EcoDesligado&) = delete;
    EcoDesligado& operator=(const EcoDesligado&) = delete;

private:
    HANDLE console_;
    DWORD original_ = 0;
};

// The console hands over bytes in its own code page; callers expect UTF-8.
std::string TextoDoTerminal(const std::string& bytes)
{
    if (bytes.empty())
        return bytes;
    const UINT pagina = GetConsoleCP();
    const int tamanho = static_cast<int>(bytes.size());
    const int largos = MultiByteToWideChar(pagina, 0, bytes.data(), tamanho, nullptr, 0);
    if (largos == 0)
        FalhaWindows("MultiByteToWideChar");
    std::wstring texto(static_cast<std::size_t>(largos), L'\0');
    MultiByteToWideChar(pagina, 0, bytes.data(), tamanho, texto.data(), largos);
    const int estreitos = WideCharToMultiByte(CP_UTF8, 0, texto.data(), largos, nullptr, 0, nullptr, nullptr);
    if (estreitos == 0)
        FalhaWindows("WideCharToMultiByte");
    std::string utf8(static_cast<std::size_t>(estreitos), '\0');
    WideCharToMultiByte(CP_UTF8, 0, texto.data(), largos, utf8.data(), estreitos, nullptr, nullptr);
    return utf8;
}

} // namespace

std::filesystem::path DiretorioDoPrograma()
{
    std::wstring caminho(MAX_PATH, L'\0');
    for (;;) {
        const DWORD tamanho = GetModuleFileNameW(nullptr, caminho.data(), static_cast<DWORD>(caminho.size()));
        if (tamanho == 0)
            FalhaWindows("GetModuleFileNameW");
        // A full buffer means the name was cut short.
        if (tamanho < caminho.size()) {
            caminho.resize(tamanho);
            return std::filesystem::path(caminho).parent_path();
        }
        caminho.resize(caminho.size() * 2);
    }
}

bool EntradaEhTerminal()
{
    return _isatty(_fileno(stdin)) != 0;
}

std::uint64_t PicoDeMemoriaResidente()
{
    PROCESS_MEMORY_COUNTERS contadores {};
    contadores.cb = sizeof(contadores);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &contadores, sizeof(contadores)))
        FalhaWindows("GetProcessMemoryInfo");
    return contadores.PeakWorkingSetSize;
}

#else

#include <cerrno>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace {

[[noreturn]] void FalhaPosix(const char* onde)
{
    throw std::system_error(errno, std::generic_category(), onde);
}

class EcoDesligado {
public:
    EcoDesligado()
    {
        if (tcgetattr(STDIN_FILENO, &original_) != 0)
            FalhaPosix("tcgetattr");
        termios semEco = original_;
        semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &semEco) != 0)
            FalhaPosix("tcsetattr");
    }
    ~EcoDesligado() { tcsetattr(STDIN_FILENO, TCSANOW, &original_); }
    EcoDesligado(const EcoDesligado&) = delete;
    EcoDesligado& operator=(const EcoDesligado&) = delete;

private:
    termios original_ {};
};

// The terminals this side serves speak UTF-8 already.
std::string TextoDoTerminal(const std::string& bytes)
{
    return bytes;
}

} // namespace

std::filesystem::path DiretorioDoPrograma()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

bool EntradaEhTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}

std::uint64_t PicoDeMemoriaResidente()
{
    rusage uso {};
    if (getrusage(RUSAGE_SELF, &uso) != 0)
        FalhaPosix("getrusage");
    // Linux gives kilobytes.
    return static_cast<std::uint64_t>(uso.ru_maxrss) * 1024;
}

#endif

std::optional<std::string> LerLinhaSemEco(const std::string& prompt)
{
    std::string linha;
    bool lida = false;
    {
        const EcoDesligado semEco;
        std::cerr << prompt << std::flush;
        lida = static_cast<bool>(std::getline(std::cin, linha));
    }
    // The user's Enter was not echoed.
    std::cerr << '\n';
    if (!lida)
        return std::nullopt;
    return TextoDoTerminal(linha);
}
