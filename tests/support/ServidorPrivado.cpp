/*
 * Gives one test its own database server by driving scripts/test-server.sh through shell commands
 * inside a temporary directory. Construction makes the directory, launches a watchdog, starts the
 * server and reads the login from the credentials file under srv. Stopping and starting again go
 * through the script, while killing and freezing signal the process named in srv/mysqld.pid. The
 * port and login found at the start stay in the object, so settings() describes the same server
 * after a restart.
 */
#include "ServidorPrivado.h"

#include "Comando.h"
#include "Espera.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef QUORVEL_SOURCE_DIR
#error "QUORVEL_SOURCE_DIR must be defined by the build"
#endif

namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(QUORVEL_SOURCE_DIR) / "scripts" / "test-server.sh";

// Single quotes keep the shell from expanding anything inside. A quote in the text closes the
// string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string aspas(const std::string& texto)
{
    std::string saida = "'";
    for (char c : texto)
        saida += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return saida + "'";
}

// A file that cannot be opened reads as an empty string, not as an error. Matar counts on this
// once the /proc entry has gone.
std::string lerArquivo(const fs::path& arquivo)
{
    std::ifstream entrada(arquivo, std::ios::binary);
    std::ostringstream bytes;
    bytes << entrada.rdbuf();
    return bytes.str();
}

std::string fimDe(const fs::path& arquivo)
{
    const std::string texto = lerArquivo(arquivo);
    return texto.size() > 3000 ? texto.substr(texto.size() - 3000) : texto;
}

// The kernel hands out a port nobody listens on; the script checks it again before starting.
unsigned portaLivre()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        throw std::runtime_error("socket() failed");
    sockaddr_in endereco {};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof(endereco);
    // sin_port is still 0 here, which asks bind for any free port; getsockname then writes the
    // chosen one into endereco.
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco)) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho) == 0;
    ::close(s);
    // Tested after the close, so the descriptor is released on both paths.
    if (!ok)
        throw std::runtime_error("no free port on 127.0.0.1");
    return ntohs(endereco.sin_port);
}

// The value of one "export NAME='value'" line of credentials.env.
std::string credencial(const std::string& conteudo, const std::string& nome)
{
    // With the '=' in the prefix, a longer name that begins the same way does not match.
    const std::string prefixo = "export " + nome + "=";
    std::istringstream linhas(conteudo);
    for (std::string linha; std::getline(linhas, linha);) {
        if (linha.rfind(prefixo, 0) != 0)
            continue;
        std::string valor = linha.substr(prefixo.size());
        if (valor.size() >= 2 && valor.front() == '\'' && valor.back() == '\'')
            valor = valor.substr(1, valor.size() - 2);
        return valor;
    }
    throw std::runtime_error(nome + " missing from credentials.env");
}

} // namespace

ServidorPrivado::ServidorPrivado(const std::vector<std::string>& opcoesExtras)
    : ServidorPrivado({}, "127.0.0.1", opcoesExtras)
{
}

ServidorPrivado::ServidorPrivado(
    const std::string& redeNs, const std::string& endereco, const std::vector<std::string>& opcoesExtras)
    : ServidorPrivado(redeNs, endereco, 0, opcoesExtras)
{
}

ServidorPrivado::ServidorPrivado(unsigned porta, const std::vector<std::string>& opcoesExtras)
    : ServidorPrivado({}, "127.0.0.1", porta, opcoesExtras)
{
}

// The public constructors all end here. A porta of 0 leaves the choice to iniciarPeloScript.
ServidorPrivado::ServidorPrivado(const std::string& redeNs, const std::string& endereco, unsigned porta,
    const std::vector<std::string>& opcoesExtras)
    : redeNs_(redeNs)
    , endereco_(endereco)
    , portaPedida_(porta)
{
    // Short: the server's socket path must stay under 108 bytes.
    std::string modelo = (fs::temp_directory_path() / "qv-srv-XXXXXX").string();
    // mkdtemp creates the directory and writes its final name over the X's in modelo's own buffer.
    if (::mkdtemp(modelo.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + modelo);
    // Set before the watchdog, whose command holds this path. The watchdog in turn comes before
    // the start, so a test process that dies while the server is starting is covered too.
    dir_ = modelo;
    // Should the test process die, the server goes with it.
    RodarNoShell("( while kill -0 " + std::to_string(::getpid()) + " 2>/dev/null; do sleep 1; done; bash " + aspas(kScript)
        + " stop " + aspas(dir_ / "srv") + "; rm -rf " + aspas(dir_) + " ) </dev/null >/dev/null 2>&1 &");
    // The destructor does not run when this constructor throws, so the directory is removed here.
    try {
        iniciarPeloScript(opcoesExtras);
    } catch (...) {
        std::error_code ignorado;
        fs::remove_all(dir_, ignorado);
        throw;
    }
}

ServidorPrivado::~ServidorPrivado()
{
    // A server the test left stopped has no pid file to read.
    try {
        // Thawed before Parar, because a process held by SIGSTOP runs no code and could not carry
        // out a shutdown. On a server that is already running SIGCONT changes nothing.
        Descongelar();
    } catch (const std::exception&) {
    }
    Parar();
    std::error_code ignorado;
    fs::remove_all(dir_, ignorado);
}

void ServidorPrivado::iniciarPeloScript(const std::vector<std::string>& opcoesExtras)
{
    const fs::path srv = dir_ / "srv";
    const fs::path log = dir_ / "start.log";
    std::string opcoes;
    // The script's server listens on 127.0.0.1 only, which is not reachable from outside a namespace.
    if (!redeNs_.empty())
        opcoes += " --bind-address=0.0.0.0";
    for (const auto& o : opcoesExtras)
        opcoes += " " + aspas(o);
    // Another process may take the port between the look-up and the start.
    for (int tentativa = 0;; ++tentativa) {
        // A namespace wins over a requested port, and a requested port over a free one. Only the
        // free port is looked up anew at each attempt; the other two are tried again unchanged.
        porta_ = !redeNs_.empty() ? 3306 : portaPedida_ != 0 ? portaPedida_ : portaLivre();
        // The lone "--" separates the script's own arguments from the server's options and is left
        // out when there are none. The log lies beside srv, not in it, so clearing srv between
        // attempts does not remove it.
        const std::string comando = naRede("bash " + aspas(kScript)) + " start " + aspas(srv) + " " + std::to_string(porta_)
            + " --general-log" + (opcoes.empty() ? "" : " --" + opcoes) + " </dev/null >" + aspas(log) + " 2>&1";
        if (RodarNoShell(comando))
            break;
        // Attempts count from 0, so the third failure is the one reported.
        if (tentativa == 2)
            throw std::runtime_error("scripts/test-server.sh could not start a private server:\n" + fimDe(log));
        // Whatever the failed attempt left running or on disk is cleared, so that the next one
        // begins with no srv directory.
        RodarNoShell("bash " + aspas(kScript) + " stop " + aspas(srv) + " >/dev/null 2>&1");
        std::error_code ignorado;
        fs::remove_all(srv, ignorado);
    }

    const std::string credenciais = lerArquivo(srv / "credentials.env");
    usuario_ = credencial(credenciais, "QUORVEL_TEST_USER");
    senha_ = credencial(credenciais, "QUORVEL_TEST_PASSWORD");
}

void ServidorPrivado::Parar()
{
    RodarNoShell("bash " + aspas(kScript) + " stop " + aspas(dir_ / "srv") + " </dev/null >/dev/null 2>&1");
}

// The script runs the launch it recorded: a server in a system of its own cannot be started
// again from its command line as this process sees it.
void ServidorPrivado::Iniciar()
{
    // The launch goes through naRede again, so a server in a namespace comes back in that same
    // namespace.
    const fs::path log = dir_ / "resume.log";
    if (!RodarNoShell(naRede("bash " + aspas(kScript)) + " resume " + aspas(dir_ / "srv") + " </dev/null >" + aspas(log) + " 2>&1"))
        throw std::runtime_error("could not start the private server again:\n" + fimDe(log));
    esperarResposta();
}

void ServidorPrivado::Matar()
{
    // An absent or empty pid file makes stol throw, so there must be a running server to kill.
    const pid_t pid = static_cast<pid_t>(std::stol(lerArquivo(dir_ / "srv" / "mysqld.pid")));
    if (::kill(pid, SIGKILL) != 0)
        throw std::runtime_error("could not kill the private server");
    // Not our child: gone when /proc no longer lists it, or lists it as a zombie nobody reaps.
    const bool morto = EsperarAte(
        [&] {
            // The line reads like "4242 (mysqld) Z 1 ...", with the state after the name in
            // parentheses. The name may itself contain a ')', hence the search for the last one;
            // from there ") Z" marks a zombie.
            const std::string estado = lerArquivo("/proc/" + std::to_string(pid) + "/stat");
            const auto fim = estado.rfind(')');
            return estado.empty() || (fim != std::string::npos && estado.compare(fim, 3, ") Z") == 0);
        },
        std::chrono::seconds(10), std::chrono::milliseconds(20));
    if (!morto)
        throw std::runtime_error("the private server outlived SIGKILL");
}

// The freeze lasts until Descongelar, and the pid file must be there: without it stol throws.
void ServidorPrivado::Congelar()
{
    ::kill(static_cast<pid_t>(std::stol(lerArquivo(dir_ / "srv" / "mysqld.pid"))), SIGSTOP);
}

void ServidorPrivado::Descongelar()
{
    ::kill(static_cast<pid_t>(std::stol(lerArquivo(dir_ / "srv" / "mysqld.pid"))), SIGCONT);
}

// Tries a fresh connection every 100 ms for up to 30 seconds. The last failure's message is kept
// for the exception, together with the end of the server's error log.
void ServidorPrivado::esperarResposta() const
{
    std::string erro;
    const bool respondeu = EsperarAte(
        [&] {
            try {
                Connection c;
                c.open(settings());
                return true;
            } catch (const std::exception& e) {
                erro = e.what();
                return false;
            }
        },
        std::chrono::seconds(30), std::chrono::milliseconds(100));
    if (!respondeu)
        throw std::runtime_error("the private server did not come back: " + erro + "\n" + fimDe(dir_ / "srv" / "error.log"));
}

// The login is filled in at the end of iniciarPeloScript, so the result is complete only once that
// has succeeded.
ConnectionSettings ServidorPrivado::settings(const std::string& banco) const
{
    return { endereco_, banco, usuario_, senha_, porta_ };
}

// Only a prefix is added, so callers append the script's arguments and the redirections after it.
// For a namespace ns1 the command starts with ip netns exec 'ns1'.
std::string ServidorPrivado::naRede(const std::string& comando) const
{
    return redeNs_.empty() ? comando : "ip netns exec " + aspas(redeNs_) + " " + comando;
}
