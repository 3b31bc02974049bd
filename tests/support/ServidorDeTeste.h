#pragma once

#include "Connection.h"
#include "UDM.h"

#include <filesystem>
#include <string>
#include <vector>

// The throwaway server the test command starts, described by QUORVEL_TEST_* variables.
ConnectionSettings ServidorDeTeste();

// A database of its own for one test, dropped at the end, with an admin connection for fixtures.
class BancoDeTeste {
public:
    BancoDeTeste();
    // On another server than the shared one (a private server of a test's own); under nome
    // when given, as stores' databases that share one.
    explicit BancoDeTeste(const ConnectionSettings& servidor, const std::string& nome = {});
    ~BancoDeTeste();
    BancoDeTeste(const BancoDeTeste&) = delete;
    BancoDeTeste& operator=(const BancoDeTeste&) = delete;

    const std::string& nome() const { return nome_; }
    // Settings that reach this database.
    ConnectionSettings settings() const;
    void conectar(TDM& dm) const;
    // The text with "%DB" standing for this database's name.
    std::string comNome(std::string texto) const;
    // Runs fixture statements, one per element.
    void exec(const std::vector<std::string>& statements);
    ResultRows query(const std::string& sql);
    std::string valor(const std::string& sql);
    // Oracle MySQL rather than MariaDB.
    bool ehMySQL();
    // The message of a statement that fails here, as this server kind words it.
    std::string erroDe(const std::string& sql);

    // What the server's general log holds for one session: queries, prepared statements and executions.
    std::vector<std::string> comandos(unsigned long sessao);

private:
    ConnectionSettings servidor_;
    std::string nome_;
    Connection admin_;
};

// The statements without those that a run adds around the statements it exists to send:
// the session's settings, transaction control, locking reads, the update lock and the read of
// the server's identity for the NLanc journal.
std::vector<std::string> SemControle(const std::vector<std::string>& comandos);
// True for one such statement.
bool EhDeControle(const std::string& comando);

// The message of what f raises, or "(nothing raised)".
template <typename F>
std::string MensagemDe(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// A directory of its own under the temp directory, removed at the end.
class DiretorioTemporario {
public:
    DiretorioTemporario();
    ~DiretorioTemporario();
    DiretorioTemporario(const DiretorioTemporario&) = delete;
    DiretorioTemporario& operator=(const DiretorioTemporario&) = delete;

    const std::filesystem::path& caminho() const { return caminho_; }
    std::filesystem::path escrever(const std::string& nome, const std::string& conteudo) const;

private:
    std::filesystem::path caminho_;
};
