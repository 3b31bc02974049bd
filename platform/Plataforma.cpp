#include "Plataforma.h"

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

#ifdef _WIN32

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
// Version 2 maps the calls to kernel32's K32 entry points, so no psapi library needs linking.
#undef PSAPI_VERSION
#define PSAPI_VERSION 2
#include <psapi.h>

namespace {

UINT paginaDoConsole = 0;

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

std::filesystem::path DiretorioDeDadosDoUsuario()
{
    const auto variavel = [](const wchar_t* nome) {
        std::wstring valor(MAX_PATH, L'\0');
        DWORD n = GetEnvironmentVariableW(nome, valor.data(), static_cast<DWORD>(valor.size()));
        if (n > valor.size()) {
            valor.resize(n);
            n = GetEnvironmentVariableW(nome, valor.data(), n);
        }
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

std::mutex mutexDoConsole;
const std::function<void()>* aoInterromperDoConsole = nullptr;
HANDLE fimDoConsole = nullptr;

BOOL WINAPI AoEventoDoConsole(DWORD evento)
{
    HANDLE fim = nullptr;
    {
        std::lock_guard trava(mutexDoConsole);
        if (aoInterromperDoConsole == nullptr)
            return FALSE;
        (*aoInterromperDoConsole)();
        fim = fimDoConsole;
    }
    // Windows ends the process once this returns: the stop gets a few seconds to finish.
    if (evento == CTRL_CLOSE_EVENT || evento == CTRL_LOGOFF_EVENT || evento == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(fim, 4000);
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
    std::atexit([] { SetConsoleOutputCP(paginaDoConsole); });
}

std::uint64_t PicoDeMemoriaResidente()
{
    PROCESS_MEMORY_COUNTERS contadores {};
    contadores.cb = sizeof(contadores);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &contadores, sizeof(contadores)))
        FalhaWindows("GetProcessMemoryInfo");
    return contadores.PeakWorkingSetSize;
}

void GravarNoDisco(const std::filesystem::path& arquivo, const std::string& conteudo)
{
    const std::filesystem::path temporario = arquivo.wstring() + L".novo";
    const HANDLE h = CreateFileW(temporario.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        FalhaWindows("CreateFileW");
    DWORD escritos = 0;
    const bool ok = WriteFile(h, conteudo.data(), static_cast<DWORD>(conteudo.size()), &escritos, nullptr)
        && escritos == conteudo.size() && FlushFileBuffers(h);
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

#else

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

std::filesystem::path DiretorioDeDadosDoUsuario()
{
    // The XDG rule: a relative XDG_DATA_HOME is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::filesystem::path(xdg) / "quorvel";
    const char* casa = std::getenv("HOME");
    if (casa == nullptr || casa[0] != '/')
        throw std::system_error(ENOENT, std::generic_category(), "HOME");
    return std::filesystem::path(casa) / ".local" / "share" / "quorvel";
}

DataHoraLocal AgoraLocal()
{
    timespec agora {};
    clock_gettime(CLOCK_REALTIME, &agora);
    tm local {};
    localtime_r(&agora.tv_sec, &local);
    return { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
        static_cast<int>(agora.tv_nsec / 1000000) };
}

namespace {

constexpr int kSinaisDeParada[] = { SIGINT, SIGTERM, SIGHUP };
std::atomic<int> tuboDosSinais { -1 };

// Only what is safe in a signal handler: one byte into the pipe the watcher waits on.
extern "C" void AoSinalDeParada(int)
{
    const int erro = errno;
    const int fd = tuboDosSinais.load();
    const char byte = 'i';
    if (fd >= 0)
        [[maybe_unused]] const ssize_t escrito = ::write(fd, &byte, 1);
    errno = erro;
}

sigset_t SinaisDeParada()
{
    sigset_t conjunto;
    sigemptyset(&conjunto);
    for (int s : kSinaisDeParada)
        sigaddset(&conjunto, s);
    return conjunto;
}

} // namespace

struct TInterrupcaoDoConsole::Estado {
    std::function<void()> aoInterromper;
    int tubo[2] = { -1, -1 };
    sigset_t mascaraAntiga {};
    struct sigaction antigas[std::size(kSinaisDeParada)] {};
    struct sigaction antigaDoPipe {};
    std::thread vigia;
};

TInterrupcaoDoConsole::TInterrupcaoDoConsole(std::function<void()> aoInterromper)
    : estado_(std::make_unique<Estado>())
{
    Estado& e = *estado_;
    e.aoInterromper = std::move(aoInterromper);
    if (::pipe2(e.tubo, O_CLOEXEC | O_NONBLOCK) != 0)
        FalhaPosix("pipe2");
    tuboDosSinais = e.tubo[1];

    // Blocked here and in every thread started from here on: no statement of the run is ever
    // interrupted by a signal. Only the watcher takes them, while it waits.
    const sigset_t sinais = SinaisDeParada();
    pthread_sigmask(SIG_BLOCK, &sinais, &e.mascaraAntiga);
    struct sigaction acao {};
    acao.sa_handler = AoSinalDeParada;
    sigemptyset(&acao.sa_mask);
    for (std::size_t i = 0; i < std::size(kSinaisDeParada); ++i)
        sigaction(kSinaisDeParada[i], &acao, &e.antigas[i]);
    struct sigaction ignorar {};
    ignorar.sa_handler = SIG_IGN;
    sigemptyset(&ignorar.sa_mask);
    sigaction(SIGPIPE, &ignorar, &e.antigaDoPipe);

    e.vigia = std::thread([&e] {
        sigset_t livre;
        pthread_sigmask(SIG_SETMASK, nullptr, &livre);
        for (int s : kSinaisDeParada)
            sigdelset(&livre, s);
        for (;;) {
            pollfd espera { e.tubo[0], POLLIN, 0 };
            // The signals reach this thread only inside the wait, so the callback never runs
            // with them open, nor does any thread it starts.
            if (::ppoll(&espera, 1, nullptr, &livre) < 0 && errno != EINTR)
                return;
            char bytes[16];
            for (ssize_t n; (n = ::read(e.tubo[0], bytes, sizeof bytes)) > 0;) {
                for (ssize_t i = 0; i < n; ++i) {
                    if (bytes[i] == 'f')
                        return;
                    e.aoInterromper();
                }
            }
        }
    });
}

TInterrupcaoDoConsole::~TInterrupcaoDoConsole()
{
    Estado& e = *estado_;
    const char fim = 'f';
    [[maybe_unused]] const ssize_t escrito = ::write(e.tubo[1], &fim, 1);
    e.vigia.join();
    // A signal still pending reaches the handler, which is still ours, before the old ones return.
    pthread_sigmask(SIG_SETMASK, &e.mascaraAntiga, nullptr);
    for (std::size_t i = 0; i < std::size(kSinaisDeParada); ++i)
        sigaction(kSinaisDeParada[i], &e.antigas[i], nullptr);
    sigaction(SIGPIPE, &e.antigaDoPipe, nullptr);
    tuboDosSinais = -1;
    ::close(e.tubo[0]);
    ::close(e.tubo[1]);
}

void PrepararConsole()
{
    // The terminals this side serves speak UTF-8 already.
}

std::uint64_t PicoDeMemoriaResidente()
{
    rusage uso {};
    if (getrusage(RUSAGE_SELF, &uso) != 0)
        FalhaPosix("getrusage");
    // Linux gives kilobytes.
    return static_cast<std::uint64_t>(uso.ru_maxrss) * 1024;
}

namespace {

void SincronizarDescritor(int fd, const char* onde)
{
    const bool ok = ::fsync(fd) == 0;
    const int erro = errno;
    ::close(fd);
    if (!ok) {
        errno = erro;
        FalhaPosix(onde);
    }
}

} // namespace

void GravarNoDisco(const std::filesystem::path& arquivo, const std::string& conteudo)
{
    const std::filesystem::path temporario = arquivo.string() + ".novo";
    const int fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        FalhaPosix("open");
    for (std::size_t feito = 0; feito < conteudo.size();) {
        const ssize_t n = ::write(fd, conteudo.data() + feito, conteudo.size() - feito);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int erro = errno;
            ::close(fd);
            errno = erro;
            FalhaPosix("write");
        }
        feito += static_cast<std::size_t>(n);
    }
    SincronizarDescritor(fd, "fsync");
    if (::rename(temporario.c_str(), arquivo.c_str()) != 0)
        FalhaPosix("rename");
    // The new name is on disk only once its directory is.
    const std::filesystem::path pasta = arquivo.has_parent_path() ? arquivo.parent_path() : ".";
    const int dir = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        FalhaPosix("open");
    SincronizarDescritor(dir, "fsync");
}

void LigarKeepalive(std::uintptr_t socket, const KeepaliveTcp& k)
{
    const int s = static_cast<int>(socket);
    const auto ligar = [s](int nivel, int opcao, int valor, const char* nome) {
        if (setsockopt(s, nivel, opcao, &valor, sizeof(valor)) != 0)
            FalhaPosix(nome);
    };
    ligar(SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE");
    ligar(IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(k.ociosoSegundos), "TCP_KEEPIDLE");
    ligar(IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(k.intervaloSegundos), "TCP_KEEPINTVL");
    ligar(IPPROTO_TCP, TCP_KEEPCNT, static_cast<int>(k.sondas), "TCP_KEEPCNT");
    // Keepalive waits for acknowledged silence; a request sent into a dead link is bounded here.
    ligar(IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(k.semRespostaSegundos * 1000), "TCP_USER_TIMEOUT");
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
