/*
 * Runs a program through fork and execve, with its standard output and error each on a pipe. The
 * constructor starts it and keeps the reading ends; Esperar reads both until they close, reaps the
 * child and sets to -1 what it has closed or reaped. The destructor goes by those marks: it kills
 * and reaps a child that was not waited for and closes the pipes still open.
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
    const std::vector<std::pair<std::string, std::string>>& extraAmbiente)
{
    int saida[2];
    int erros[2];
    // O_CLOEXEC closes the pipe ends themselves at execve. The copies that dup2 makes in the child
    // do not carry the flag, so its standard output and error stay open.
    if (::pipe2(saida, O_CLOEXEC) != 0 || ::pipe2(erros, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    std::vector<std::string> textos { programa.string() };
    textos.insert(textos.end(), argumentos.begin(), argumentos.end());
    std::vector<std::string> ambiente;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string variavel = *v;
        bool substituida = false;
        // The name is compared together with its "=", so replacing XDG_DATA_HOME would not drop a
        // variable called XDG_DATA_HOME_X.
        for (const auto& [nome, valor] : extraAmbiente)
            substituida = substituida || variavel.rfind(nome + "=", 0) == 0;
        if (!substituida)
            ambiente.push_back(variavel);
    }
    for (const auto& [nome, valor] : extraAmbiente)
        ambiente.push_back(nome + "=" + valor);
    // argv and envp point into textos and ambiente, which must not change from here to execve.
    // Both lists end in a null pointer, as execve requires.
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
    // The child only redirects its streams, resets its signal mask and becomes the program. If
    // execve fails it leaves by _exit, which runs none of the test's exit handlers, with the
    // status a shell gives for a command not found.
    if (pid_ == 0) {
        ::dup2(saida[1], STDOUT_FILENO);
        ::dup2(erros[1], STDERR_FILENO);
        const int nulo = ::open("/dev/null", O_RDONLY);
        ::dup2(nulo, STDIN_FILENO);
        // The test's own signal mask is not the program's.
        sigset_t nenhum;
        sigemptyset(&nenhum);
        sigprocmask(SIG_SETMASK, &nenhum, nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(saida[1]);
    ::close(erros[1]);
    // The writing ends had to be closed in this process first: while one stayed open here, reading
    // would not reach the end of the output.
    saida_ = saida[0];
    erros_ = erros[0];
}

Processo::~Processo()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (saida_ >= 0)
        ::close(saida_);
    if (erros_ >= 0)
        ::close(erros_);
}

void Processo::Sinal(int sinal) const
{
    if (pid_ > 0)
        ::kill(pid_, sinal);
}

Saida Processo::Esperar(int msLimite)
{
    Saida s;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(msLimite);
    pollfd fds[2] = { { saida_, POLLIN, 0 }, { erros_, POLLIN, 0 } };
    std::string* destinos[2] = { &s.saida, &s.erros };
    int abertos = 2;
    bool morto = false;
    // Both pipes are read in one loop, since a child that fills the pipe nobody reads would block
    // and not finish.
    while (abertos > 0) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        if (resta.count() <= 0 && !morto) {
            ::kill(pid_, SIGKILL);
            morto = true;
        }
        // Once the child is killed the time left is no longer positive, and a negative timeout
        // would make poll wait without limit; hence the fixed second.
        if (::poll(fds, 2, morto ? 1000 : static_cast<int>(resta.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char bytes[4096];
            const ssize_t n = ::read(fds[i].fd, bytes, sizeof bytes);
            if (n > 0) {
                destinos[i]->append(bytes, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                (i == 0 ? saida_ : erros_) = -1;
                // poll ignores negative descriptors, so a closed pipe can keep its place in the
                // array.
                fds[i].fd = -1;
                --abertos;
            }
        }
    }
    int estado = 0;
    ::waitpid(pid_, &estado, 0);
    // Tells the destructor and Sinal that there is no child left to signal.
    pid_ = -1;
    // Three ranges that do not meet: -1 for the time limit, the exit status as it is, and 1000
    // plus the signal. A program that SIGINT ends outright gives 1002, while one that handles it
    // and exits gives its own 130.
    s.codigo = morto ? -1 : WIFEXITED(estado) ? WEXITSTATUS(estado) : kMortoPorSinal + WTERMSIG(estado);
    return s;
}
