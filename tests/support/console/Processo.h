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
    // Its standard input is empty, or with comEntrada a pipe that Escrever writes to.
    Processo(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
        const std::vector<std::pair<std::string, std::string>>& extraAmbiente = {}, bool comEntrada = false);
    ~Processo();
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;

    void Sinal(int sinal) const;
    // To its standard input (comEntrada).
    void Escrever(const std::string& texto) const;
    // Reads its output until the standard output holds texto; false when it did not within
    // msLimite or the output ended. What was read stays for Esperar.
    bool EsperarNaSaida(const std::string& texto, int msLimite);
    // The same for the standard error.
    bool EsperarNosErros(const std::string& texto, int msLimite);
    // Waits for the end, reading its output meanwhile; at most msLimite, then it is killed
    // and the status says so (-1).
    Saida Esperar(int msLimite = 60000);

private:
    // Reads what there is within ms; false once both outputs have ended.
    bool Ler(int ms);
    bool EsperarEm(const std::string& onde, const std::string& texto, int msLimite);

    int pid_ = -1;
    int entrada_ = -1;
    int fds_[2] = { -1, -1 }; // standard output, standard error
    Saida lida_;
};

inline Saida Rodar(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
    const std::vector<std::pair<std::string, std::string>>& extraAmbiente = {})
{
    return Processo(programa, argumentos, extraAmbiente).Esperar();
}
