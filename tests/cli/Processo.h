#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A program run as a child process with its output captured, for the tests that run quorvel-cli
// as a script or a technician would.
// Not an exit status: a program that a signal ended did not exit (a shell would say 128 + signal,
// which is also what quorvel-cli exits with after a Ctrl+C it handled).
inline constexpr int kMortoPorSinal = 1000;

struct Saida {
    int codigo = -1; // the exit status; kMortoPorSinal + the signal when one ended it
    std::string saida;
    std::string erros;
};

class Processo {
public:
    // Started at once; extraAmbiente adds or replaces variables of this process's environment.
    Processo(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
        const std::vector<std::pair<std::string, std::string>>& extraAmbiente = {});
    ~Processo();
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;

    void Sinal(int sinal) const;
    // Waits for the end, reading its output meanwhile; at most msLimite, then it is killed
    // and the status says so (-1).
    Saida Esperar(int msLimite = 60000);

private:
    int pid_ = -1;
    int saida_ = -1;
    int erros_ = -1;
};

inline Saida Rodar(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
    const std::vector<std::pair<std::string, std::string>>& extraAmbiente = {})
{
    return Processo(programa, argumentos, extraAmbiente).Esperar();
}
