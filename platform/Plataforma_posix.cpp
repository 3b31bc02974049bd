#include "DataHoraLocal.h"
#include "Diretorios.h"
#include "GravacaoNoDisco.h"
#include "InterrupcaoDoConsole.h"
#include "KeepaliveTcp.h"
#include "PlataformaInterna.h"
#include "Terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads errno itself, so nothing that could change errno may run between the failed call and this
// one.
[[noreturn]] void FalhaPosix(const char* onde)
{
    throw std::system_error(errno, std::generic_category(), onde);
}

} // namespace

struct TEcoDesligado::Original {
    termios modo {};
};

TEcoDesligado::TEcoDesligado() : original_(std::make_unique<Original>())
{
    if (tcgetattr(STDIN_FILENO, &original_->modo) != 0)
        FalhaPosix("tcgetattr");
    // Only ECHO is cleared. Line editing stays as it was, so the reader still gets a whole line at
    // Enter.
    termios semEco = original_->modo;
    semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also discards input typed but not yet read, so keys pressed before the prompt do
    // not end up in the hidden line.
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &semEco) != 0)
        FalhaPosix("tcsetattr");
}

TEcoDesligado::~TEcoDesligado()
{
    // The result is ignored because a destructor must not throw.
    tcsetattr(STDIN_FILENO, TCSANOW, &original_->modo);
}

// The terminals this side serves speak UTF-8 already.
std::string TextoDoTerminal(const std::string& bytes)
{
    return bytes;
}

std::filesystem::path DiretorioDoPrograma()
{
    // Linux keeps this link pointing at the running executable, so the answer does not depend on
    // the working directory or on how the program was started. read_symlink throws if the link
    // cannot be read.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

bool EntradaEhTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}

bool ErrosVaoParaTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

std::optional<std::size_t> LarguraDosErros()
{
    winsize tamanho {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &tamanho) != 0 || tamanho.ws_col == 0)
        return std::nullopt;
    return tamanho.ws_col;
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
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1; 987654321
    // nanoseconds become 987 milliseconds.
    return { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
        static_cast<int>(agora.tv_nsec / 1000000) };
}

namespace {

constexpr int kSinaisDeParada[] = { SIGINT, SIGTERM, SIGHUP };
// The write end of the live object's pipe, or -1 when there is none. It is global because a signal
// handler receives no context pointer.
std::atomic<int> tuboDosSinais { -1 };

// Only what is safe in a signal handler: one byte into the pipe the watcher waits on.
extern "C" void AoSinalDeParada(int)
{
    // The handler can land between a failed call and the code that reads its errno, so the write
    // must not leave its own value there.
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

// The watcher thread holds a reference to this state, so it must stay at one address until the
// thread is joined.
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
    // Non-blocking at both ends: a full pipe cannot hang the handler, and the watcher's read loop
    // ends once the pipe is empty instead of stalling there.
    if (::pipe2(e.tubo, O_CLOEXEC | O_NONBLOCK) != 0)
        FalhaPosix("pipe2");
    // Published before the handlers are installed, so the first signal already finds the pipe.
    tuboDosSinais = e.tubo[1];

    // Blocked here and in every thread started from here on: no statement of the run is ever
    // interrupted by a signal. Only the watcher takes them, while it waits.
    const sigset_t sinais = SinaisDeParada();
    // New threads inherit this mask. Threads already running keep their own, so this object has to
    // be created before the threads it should shield.
    pthread_sigmask(SIG_BLOCK, &sinais, &e.mascaraAntiga);
    struct sigaction acao {};
    acao.sa_handler = AoSinalDeParada;
    sigemptyset(&acao.sa_mask);
    for (std::size_t i = 0; i < std::size(kSinaisDeParada); ++i)
        sigaction(kSinaisDeParada[i], &acao, &e.antigas[i]);
    struct sigaction ignorar {};
    ignorar.sa_handler = SIG_IGN;
    sigemptyset(&ignorar.sa_mask);
    // With SIGPIPE ignored, writing to a closed pipe fails with EPIPE instead of ending the
    // process.
    sigaction(SIGPIPE, &ignorar, &e.antigaDoPipe);

    e.vigia = std::thread([&e] {
        sigset_t livre;
        // A null new set changes nothing and only reads the current mask. Taking the stop signals
        // out of that copy leaves whatever else was blocked still blocked during the wait.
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
            // Runs after an interrupted wait too, since the handler has just written its byte.
            // Each 'i' is one callback, so "ii" runs it twice; 'f' comes from the destructor and
            // ends the thread, dropping what follows it.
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
    // The order matters: the watcher is joined before the state it uses goes away, and the pipe
    // closes only after the previous handlers are back.
    Estado& e = *estado_;
    const char fim = 'f';
    [[maybe_unused]] const ssize_t escrito = ::write(e.tubo[1], &fim, 1);
    e.vigia.join();
    // A signal still pending reaches the handler, which is still ours, before the old ones return.
    pthread_sigmask(SIG_SETMASK, &e.mascaraAntiga, nullptr);
    for (std::size_t i = 0; i < std::size(kSinaisDeParada); ++i)
        sigaction(kSinaisDeParada[i], &e.antigas[i], nullptr);
    sigaction(SIGPIPE, &e.antigaDoPipe, nullptr);
    // Cleared before the close, so a handler that loads it from here on does not write to a
    // descriptor number the system may have reused.
    tuboDosSinais = -1;
    ::close(e.tubo[0]);
    ::close(e.tubo[1]);
}

void PrepararConsole()
{
    // The terminals this side serves speak UTF-8 already.
}

namespace {

void SincronizarDescritor(int fd, const char* onde)
{
    // Takes ownership of fd and closes it whether or not fsync succeeds. The errno of fsync is
    // saved first because close may overwrite it.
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
    // Placed beside the target so that the rename stays within one file system, where it replaces
    // the old name atomically.
    const std::filesystem::path temporario = arquivo.string() + ".novo";
    // O_TRUNC empties a leftover from an interrupted attempt. A newly created file is open to its
    // owner alone, and the rename carries that mode over to the target.
    const int fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        FalhaPosix("open");
    // write may take only part of the data: if 6 of 10 bytes go out, the next pass starts at
    // offset 6 and asks for 4. A signal before any byte is written just repeats the pass.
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
    // The data must reach the disk before the rename; otherwise a power cut could leave the new
    // name on incomplete contents.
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
    // Throws at the first option the system refuses, naming it; options set before that stay on
    // the socket.
    const auto ligar = [s](int nivel, int opcao, int valor, const char* nome) {
        if (setsockopt(s, nivel, opcao, &valor, sizeof(valor)) != 0)
            FalhaPosix(nome);
    };
    ligar(SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE");
    // With 60, 10 and 3, the first probe goes out after 60 seconds of silence and further ones
    // follow 10 seconds apart, up to 3 unanswered.
    ligar(IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(k.ociosoSegundos), "TCP_KEEPIDLE");
    ligar(IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(k.intervaloSegundos), "TCP_KEEPINTVL");
    ligar(IPPROTO_TCP, TCP_KEEPCNT, static_cast<int>(k.sondas), "TCP_KEEPCNT");
    // Keepalive waits for acknowledged silence; a request sent into a dead link is bounded here.
    ligar(IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(k.semRespostaSegundos * 1000), "TCP_USER_TIMEOUT");
}
