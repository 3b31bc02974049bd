#pragma once

#include "Connection.h"

#include <filesystem>
#include <string>
#include <vector>

// A server of one test's own, started by scripts/test-server.sh on a free port in a directory of
// its own, so that the test may stop and restart it: the shared test server is never stopped.
// Of the kind QUORVEL_SERVER_KIND names, as the shared one. Stopped and removed at the end, and
// by a watchdog if the test process dies.
class ServidorPrivado {
public:
    // Extra server options come after the script's own, so they win.
    explicit ServidorPrivado(const std::vector<std::string>& opcoesExtras = {});
    // Inside an existing named network namespace, on port 3306 of every address there,
    // reached from here at endereco.
    ServidorPrivado(const std::string& redeNs, const std::string& endereco,
        const std::vector<std::string>& opcoesExtras = {});
    // On porta of 127.0.0.1, where another server may have listened until it stopped: the same
    // host and port then reach another server, as a tunnel or an address given again would.
    explicit ServidorPrivado(unsigned porta, const std::vector<std::string>& opcoesExtras = {});
    ~ServidorPrivado();
    ServidorPrivado(const ServidorPrivado&) = delete;
    ServidorPrivado& operator=(const ServidorPrivado&) = delete;

    // A clean shutdown, as the script does it; the data stays.
    void Parar();
    // Up again on the same port with the same data and options, answering before it returns.
    void Iniciar();
    // Killed at once (SIGKILL), as in a crash: the data stays, and Iniciar() brings it back
    // through crash recovery. Returns once the process is gone.
    void Matar();
    // Frozen and thawed (SIGSTOP, SIGCONT): a server that accepts connections and never answers,
    // as when the network between goes down.
    void Congelar();
    void Descongelar();

    unsigned porta() const { return porta_; }
    // The account with every privilege, on this server.
    ConnectionSettings settings(const std::string& banco = {}) const;

private:
    ServidorPrivado(const std::string& redeNs, const std::string& endereco, unsigned porta,
        const std::vector<std::string>& opcoesExtras);
    void iniciarPeloScript(const std::vector<std::string>& opcoesExtras);
    void esperarResposta() const;

    // The shell command run in the server's network.
    std::string naRede(const std::string& comando) const;

    std::string redeNs_; // empty: this process's network
    std::string endereco_ = "127.0.0.1";
    std::filesystem::path dir_;
    unsigned porta_ = 0;
    unsigned portaPedida_ = 0; // 0: any free one
    std::string usuario_;
    std::string senha_;
};
