/*
 * Starts a program with fork and execve, gathers its two outputs through pipes and turns its end
 * into one status number. Ler is where output is read: it appends to lida_ and marks a finished
 * pipe with -1, and the waiting methods loop on it against a deadline. Esperar reaps the child and
 * sets pid_ to -1, which tells Sinal and the destructor that no child is left.
 */
#include "Processo.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

Processo::Processo(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
    const std::vector<std::pair<std::string, std::string>>& extraAmbiente, bool comEntrada)
{
    int saida[2];
    int erros[2];
    int entrada[2] = { -1, -1 };
    // O_CLOEXEC closes these ends at execve, while the copies dup2 makes stay open. A write end
    // leaked into another program would delay the end of output that Ler looks for.
    if (::pipe2(saida, O_CLOEXEC) != 0 || ::pipe2(erros, O_CLOEXEC) != 0
        || (comEntrada && ::pipe2(entrada, O_CLOEXEC) != 0))
        throw std::runtime_error("pipe2 failed");
    std::vector<std::string> textos { programa.string() };
    textos.insert(textos.end(), argumentos.begin(), argumentos.end());
    std::vector<std::string> ambiente;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string variavel = *v;
        bool substituida = false;
        // The = is part of the match, so replacing HOME leaves HOMEPAGE=x alone.
        for (const auto& [nome, valor] : extraAmbiente)
            substituida = substituida || variavel.rfind(nome + "=", 0) == 0;
        if (!substituida)
            ambiente.push_back(variavel);
    }
    for (const auto& [nome, valor] : extraAmbiente)
        ambiente.push_back(nome + "=" + valor);
    // These arrays point into textos and ambiente, which must not change from here on. They are
    // built before fork so that the child has nothing to allocate.
    std::vector<char*> argv;
    for (auto& t : textos)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& a : ambiente)
        envp.push_back(a.data());
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    // If execve fails the child leaves with 127, which Esperar reports as an ordinary exit status.
    if (pid_ == 0) {
        ::dup2(saida[1], STDOUT_FILENO);
        ::dup2(erros[1], STDERR_FILENO);
        ::dup2(comEntrada ? entrada[0] : ::open("/dev/null", O_RDONLY), STDIN_FILENO);
        // The test's own signal mask is not the program's.
        sigset_t nenhum;
        sigemptyset(&nenhum);
        sigprocmask(SIG_SETMASK, &nenhum, nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(saida[1]);
    ::close(erros[1]);
    if (comEntrada) {
        ::close(entrada[0]);
        entrada_ = entrada[1];
    }
    fds_[0] = saida[0];
    fds_[1] = erros[0];
}

Processo::~Processo()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : { entrada_, fds_[0], fds_[1] }) {
        if (fd >= 0)
            ::close(fd);
    }
}

void Processo::Sinal(int sinal) const
{
    // kill with pid -1 would signal every process this user may signal, so a child already reaped
    // must be skipped.
    if (pid_ > 0)
        ::kill(pid_, sinal);
}

void Processo::Escrever(const std::string& texto) const
{
    if (entrada_ < 0)
        throw std::runtime_error("the process was started without an input pipe");
    for (std::size_t feito = 0; feito < texto.size();) {
        const ssize_t n = ::write(entrada_, texto.data() + feito, texto.size() - feito);
        if (n < 0 && errno != EINTR)
            throw std::runtime_error(std::string("write to the process failed: ") + std::strerror(errno));
        // write may take only part of the text; an interrupted call adds 0 and the loop tries
        // again from the same place.
        feito += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

bool Processo::Ler(int ms)
{
    pollfd fds[2] = { { fds_[0], POLLIN, 0 }, { fds_[1], POLLIN, 0 } };
    if (fds_[0] < 0 && fds_[1] < 0)
        return false;
    if (::poll(fds, 2, ms) < 0 && errno != EINTR)
        return false;
    std::string* destinos[2] = { &lida_.saida, &lida_.erros };
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        char bytes[4096];
        const ssize_t n = ::read(fds[i].fd, bytes, sizeof bytes);
        if (n > 0) {
            destinos[i]->append(bytes, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(fds_[i]);
            fds_[i] = -1;
        }
    }
    // True means a pipe is still open, even when ms passed with nothing read.
    return fds_[0] >= 0 || fds_[1] >= 0;
}

bool Processo::EsperarEm(const std::string& onde, const std::string& texto, int msLimite)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(msLimite);
    // onde is a member of lida_ that Ler appends to. Each turn searches all that was read so far,
    // so a text split across two reads is found.
    while (onde.find(texto) == std::string::npos) {
        const auto resta
            = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        if (resta.count() <= 0 || !Ler(static_cast<int>(resta.count())))
            return onde.find(texto) != std::string::npos;
    }
    return true;
}

bool Processo::EsperarNaSaida(const std::string& texto, int msLimite)
{
    return EsperarEm(lida_.saida, texto, msLimite);
}

bool Processo::EsperarNosErros(const std::string& texto, int msLimite)
{
    return EsperarEm(lida_.erros, texto, msLimite);
}

Saida Processo::Esperar(int msLimite)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(msLimite);
    bool morto = false;
    for (;;) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        if (resta.count() <= 0 && !morto) {
            ::kill(pid_, SIGKILL);
            morto = true;
        }
        // A negative ms would make poll wait without limit; once time is up morto is set, so 1000
        // is passed instead. Output left in the pipes is still read after the kill.
        if (!Ler(morto ? 1000 : static_cast<int>(resta.count())))
            break;
    }
    int estado = 0;
    ::waitpid(pid_, &estado, 0);
    pid_ = -1;
    Saida s = lida_;
    // The deadline is tested first, since the SIGKILL sent here would otherwise read as 1009. Exit
    // status 3 gives 3, and SIGTERM (15) gives 1015.
    s.codigo = morto ? -1 : WIFEXITED(estado) ? WEXITSTATUS(estado) : kMortoPorSinal + WTERMSIG(estado);
    return s;
}
