#include "DataHoraLocal.h"
#include "Diretorios.h"
#include "GravacaoNoDisco.h"
#include "InterrupcaoDoConsole.h"
#include "KeepaliveTcp.h"
#include "PlataformaInterna.h"
#include "Terminal.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <windows.h>

#include <cstdio>
#include <io.h>

namespace {

UINT paginaDoConsole = 0;

// Call it directly after the failing function: GetLastError holds one value per thread, and
// another Windows call in between may replace it.
[[noreturn]] void FalhaWindows(const char* onde)
{
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), onde);
}

} // namespace

struct TEcoDesligado::Original {
    HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    DWORD modo = 0;
};

TEcoDesligado::TEcoDesligado() : original_(std::make_unique<Original>())
{
    // Fails when standard input is not a console, for example a pipe, so the constructor throws
    // before anything is changed.
    if (!GetConsoleMode(original_->console, &original_->modo))
        FalhaWindows("GetConsoleMode");
    // Only the echo bit is cleared; line editing and the other input modes stay as they were.
    if (!SetConsoleMode(original_->console, original_->modo & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)))
        FalhaWindows("SetConsoleMode");
}

TEcoDesligado::~TEcoDesligado()
{
    SetConsoleMode(original_->console, original_->modo);
}

// The console hands over bytes in its own code page; callers expect UTF-8.
std::string TextoDoTerminal(const std::string& bytes)
{
    // MultiByteToWideChar treats a zero length as an error, so empty text has to leave here.
    if (bytes.empty())
        return bytes;
    const UINT pagina = GetConsoleCP();
    const int tamanho = static_cast<int>(bytes.size());
    // Each conversion runs twice, first with no buffer to learn the size. In code page 850 the
    // single byte 0x87 (ç) becomes one wide character, then the two UTF-8 bytes C3 A7.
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

std::filesystem::path DiretorioDoPrograma()
{
    std::wstring caminho(MAX_PATH, L'\0');
    for (;;) {
        // The result excludes the terminator when the name fits and equals the buffer size when it
        // does not. A 300-character path fills the first 260, so the buffer doubles to 520 and the
        // second pass returns 300.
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

bool ErrosVaoParaTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

std::optional<std::size_t> LarguraDosErros()
{
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return std::nullopt;
    // The window's columns, not the buffer's, which may be far wider.
    const long colunas = static_cast<long>(info.srWindow.Right) - info.srWindow.Left + 1;
    if (colunas <= 0)
        return std::nullopt;
    return static_cast<std::size_t>(colunas);
}

std::filesystem::path DiretorioDeDadosDoUsuario()
{
    const auto variavel = [](const wchar_t* nome) {
        std::wstring valor(MAX_PATH, L'\0');
        // Returns 0 for a missing variable, the length without terminator when it fits, and
        // otherwise the size needed with terminator. A 300-character value gives 301 first, then
        // 300 once the buffer has grown.
        DWORD n = GetEnvironmentVariableW(nome, valor.data(), static_cast<DWORD>(valor.size()));
        if (n > valor.size()) {
            valor.resize(n);
            n = GetEnvironmentVariableW(nome, valor.data(), n);
        }
        // Cuts the unused tail; a value that still does not fit, because it grew between the two
        // calls, counts as absent.
        valor.resize(n < valor.size() ? n : 0);
        return valor;
    };
    // Set on every Windows 10 and 11; the profile's usual place otherwise.
    if (const std::wstring local = variavel(L"LOCALAPPDATA"); !local.empty())
        return std::filesystem::path(local) / L"Quorvel";
    if (const std::wstring perfil = variavel(L"USERPROFILE"); !perfil.empty())
        return std::filesystem::path(perfil) / L"AppData" / L"Local" / L"Quorvel";
    throw std::system_error(ERROR_ENVVAR_NOT_FOUND, std::system_category(), "LOCALAPPDATA");
}

DataHoraLocal AgoraLocal()
{
    SYSTEMTIME t {};
    GetLocalTime(&t);
    return { t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds };
}

namespace {

// Guards the two pointers below, which the handler reads on a thread that Windows creates for the
// event.
std::mutex mutexDoConsole;
const std::function<void()>* aoInterromperDoConsole = nullptr;
HANDLE fimDoConsole = nullptr;

// The callback runs with the mutex held, so the destructor cannot free it halfway through. For the
// same reason the callback must not destroy the TInterrupcaoDoConsole object itself.
BOOL WINAPI AoEventoDoConsole(DWORD evento)
{
    HANDLE fim = nullptr;
    {
        std::lock_guard trava(mutexDoConsole);
        if (aoInterromperDoConsole == nullptr)
            return FALSE;
        (*aoInterromperDoConsole)();
        // Copied so that the wait happens outside the lock; otherwise the destructor could not
        // take the mutex to signal the event.
        fim = fimDoConsole;
    }
    // Windows ends the process once this returns: the stop gets a few seconds to finish.
    if (evento == CTRL_CLOSE_EVENT || evento == CTRL_LOGOFF_EVENT || evento == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(fim, 4000);
    // TRUE marks the event as handled, which keeps the default handler from ending the process on
    // Ctrl+C.
    return TRUE;
}

} // namespace

struct TInterrupcaoDoConsole::Estado {
    std::function<void()> aoInterromper;
};

TInterrupcaoDoConsole::TInterrupcaoDoConsole(std::function<void()> aoInterromper)
    : estado_(std::make_unique<Estado>())
{
    estado_->aoInterromper = std::move(aoInterromper);
    {
        std::lock_guard trava(mutexDoConsole);
        // Manual reset: once set it stays set, so a handler that starts waiting late returns at
        // once.
        fimDoConsole = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (fimDoConsole == nullptr)
            FalhaWindows("CreateEventW");
        aoInterromperDoConsole = &estado_->aoInterromper;
    }
    if (!SetConsoleCtrlHandler(AoEventoDoConsole, TRUE))
        FalhaWindows("SetConsoleCtrlHandler");
}

TInterrupcaoDoConsole::~TInterrupcaoDoConsole()
{
    SetConsoleCtrlHandler(AoEventoDoConsole, FALSE);
    std::lock_guard trava(mutexDoConsole);
    aoInterromperDoConsole = nullptr;
    SetEvent(fimDoConsole);
    // A handler still waiting holds its own copy of the handle; the process ends soon after.
    fimDoConsole = nullptr;
}

void PrepararConsole()
{
    // Without a console (output to a pipe or a file) there is nothing to set.
    paginaDoConsole = GetConsoleOutputCP();
    if (paginaDoConsole == 0 || paginaDoConsole == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8))
        return;
    // atexit takes a plain function without captures, which is why the old code page lives in a
    // namespace variable.
    std::atexit([] { SetConsoleOutputCP(paginaDoConsole); });
}

// Writes a sibling file and then renames it over the target, so a failed write leaves the previous
// contents in place.
void GravarNoDisco(const std::filesystem::path& arquivo, const std::string& conteudo)
{
    const std::filesystem::path temporario = arquivo.wstring() + L".novo";
    const HANDLE h = CreateFileW(temporario.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        FalhaWindows("CreateFileW");
    DWORD escritos = 0;
    // The flush comes before the rename, so the new name does not point at data still only in the
    // cache.
    const bool ok = WriteFile(h, conteudo.data(), static_cast<DWORD>(conteudo.size()), &escritos, nullptr)
        && escritos == conteudo.size() && FlushFileBuffers(h);
    // Saved first because CloseHandle may overwrite it.
    const DWORD erro = GetLastError();
    CloseHandle(h);
    if (!ok) {
        SetLastError(erro);
        FalhaWindows("WriteFile");
    }
    if (!MoveFileExW(temporario.c_str(), arquivo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        FalhaWindows("MoveFileExW");
}

// Not in every SDK's headers; the value is Windows' own.
#ifndef TCP_MAXRT
#define TCP_MAXRT 5
#endif

void LigarKeepalive(std::uintptr_t socket, const KeepaliveTcp& k)
{
    const SOCKET s = static_cast<SOCKET>(socket);
    // Windows sends 10 probes; only the idle time and the interval can be chosen.
    tcp_keepalive valores {};
    valores.onoff = 1;
    // Windows takes milliseconds here: 30 seconds become 30000.
    valores.keepalivetime = k.ociosoSegundos * 1000;
    valores.keepaliveinterval = k.intervaloSegundos * 1000;
    DWORD devolvidos = 0;
    if (WSAIoctl(s, SIO_KEEPALIVE_VALS, &valores, sizeof(valores), nullptr, 0, &devolvidos, nullptr, nullptr) != 0)
        throw std::system_error(WSAGetLastError(), std::system_category(), "SIO_KEEPALIVE_VALS");
    const DWORD maximo = k.semRespostaSegundos;
    // Wine does not know the option: the keepalive above still ends a silent link there.
    if (setsockopt(s, IPPROTO_TCP, TCP_MAXRT, reinterpret_cast<const char*>(&maximo), sizeof(maximo)) != 0
        && WSAGetLastError() != WSAENOPROTOOPT)
        throw std::system_error(WSAGetLastError(), std::system_category(), "TCP_MAXRT");
}
