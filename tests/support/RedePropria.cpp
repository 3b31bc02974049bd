#include "RedePropria.h"

#include "Comando.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <exception>
#include <stdexcept>
#include <thread>

namespace {

constexpr const char* kVethDeDentro = "rede0";

// The command's output, or an exception that carries it.
std::string executar(const std::string& comando)
{
    FILE* p = ::popen((comando + " </dev/null 2>&1").c_str(), "r");
    if (p == nullptr)
        throw std::runtime_error("popen failed for " + comando);
    std::string saida;
    char bloco[512];
    for (std::size_t n; (n = std::fread(bloco, 1, sizeof bloco, p)) > 0;)
        saida.append(bloco, n);
    const int estado = ::pclose(p);
    if (estado == -1 || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        throw std::runtime_error(comando + " failed:\n" + saida);
    return saida;
}

// Held while a subnet is picked and taken, so that two tests never pick the same.
class TravaDeRedes {
public:
    TravaDeRedes()
        : fd_(::open((std::filesystem::temp_directory_path() / "quorvel-redes.lock").c_str(),
              O_CREAT | O_RDWR | O_CLOEXEC, 0600))
    {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock quorvel-redes.lock");
    }
    ~TravaDeRedes() { ::close(fd_); }
    TravaDeRedes(const TravaDeRedes&) = delete;
    TravaDeRedes& operator=(const TravaDeRedes&) = delete;

private:
    int fd_;
};

} // namespace

RedePropria::RedePropria()
{
    static std::atomic<unsigned> contador{0};
    const std::string pid = std::to_string(::getpid());
    const std::string k = std::to_string(contador++);
    nome_ = "qv-" + pid + "-" + k;
    veth_ = "qv" + pid + "v" + k; // at most 15 characters for a pid of 7 digits
    const std::string ns = "ip -n " + nome_ + " ";

    // Should the test process die, the network goes with it.
    RodarNoShell("( while kill -0 " + pid + " 2>/dev/null; do sleep 1; done; ip link del " + veth_ + "; ip netns del "
        + nome_ + " ) </dev/null >/dev/null 2>&1 &");
    try {
        TravaDeRedes trava;
        const std::string usados = executar("ip -o -4 addr show");
        int n = 0;
        while (n < 256 && usados.find(" 10.213." + std::to_string(n) + ".") != std::string::npos)
            ++n;
        if (n == 256)
            throw std::runtime_error("no 10.213.<n>.0/30 left");
        const std::string subrede = "10.213." + std::to_string(n) + ".";
        dentro_ = subrede + "2";

        executar("ip netns add " + nome_);
        executar("ip link add " + veth_ + " type veth peer name " + kVethDeDentro + " netns " + nome_);
        executar("ip addr add " + subrede + "1/30 dev " + veth_);
        executar("ip link set " + veth_ + " up");
        executar(ns + "link set lo up");
        executar(ns + "addr add " + dentro_ + "/30 dev " + kVethDeDentro);
        executar(ns + "link set " + kVethDeDentro + " up");
        // A neighbour that never expires: were it looked up while the link is cut, the failed ARP
        // would answer a connect with "No route to host" instead of silence.
        const std::string link = executar(ns + "-o link show " + kVethDeDentro);
        const auto mac = link.find("link/ether ");
        if (mac == std::string::npos)
            throw std::runtime_error("no address in: " + link);
        executar("ip neigh replace " + dentro_ + " lladdr " + link.substr(mac + 11, 17) + " dev " + veth_
            + " nud permanent");
    } catch (...) {
        remover();
        throw;
    }
}

RedePropria::~RedePropria()
{
    remover();
}

void RedePropria::remover()
{
    RodarNoShell("ip link del " + veth_ + " >/dev/null 2>&1; ip netns del " + nome_ + " >/dev/null 2>&1");
}

void RedePropria::Cortar()
{
    executar("ip -n " + nome_ + " link set " + kVethDeDentro + " down");
}

void RedePropria::Religar()
{
    executar("ip -n " + nome_ + " link set " + kVethDeDentro + " up");
}

void RedePropria::ConectarPorDentro(Connection& c, ConnectionSettings s) const
{
    s.host = "127.0.0.1";
    std::exception_ptr erro;
    // The network is a thread's own: a thread of its own joins it, and the socket it opens stays there.
    std::thread([&] {
        try {
            const int fd = ::open(("/var/run/netns/" + nome_).c_str(), O_RDONLY | O_CLOEXEC);
            const bool dentro = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!dentro)
                throw std::runtime_error("cannot join the network " + nome_);
            c.open(s);
        } catch (...) {
            erro = std::current_exception();
        }
    }).join();
    if (erro)
        std::rethrow_exception(erro);
}

ServidorEmRedePropria::ServidorEmRedePropria(const std::vector<std::string>& opcoesExtras)
    : ServidorPrivado(nome(), enderecoDeDentro(), opcoesExtras)
{
}
