/*
 * Prepares runs of the command-line program in a folder of their own and reads back what they
 * leave. ConsoleDeTeste copies the executable there and writes sistema_vora.ini beside it; Iniciar
 * starts that copy with XDG_DATA_HOME pointing into the same folder, and Rodar also waits for its
 * end. Registros, LerArquivo and SessoesDoBanco then give a test the record files, their bytes and
 * the program's logins.
 */
#include "Console.h"

#include "ChaveSenha.h"
#include "Cifra.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#ifndef QUORVEL_CLI
#error "QUORVEL_CLI must be defined by the build"
#endif

namespace fs = std::filesystem;

// The password comes apart from s, so the file can hold another one than s does. It is written
// enciphered by CifraTexto, and the lines end in CRLF.
std::string TextoDoIni(const ConnectionSettings& s, const std::string& senha, const std::string& filial)
{
    return "[ip]\r\nlocal=" + s.servidor + "\r\ndatabase=" + s.banco + "\r\nusuario=" + s.usuario
        + "\r\nsenha=" + CifraTexto("E", senha, ChaveSenha()) + "\r\n[FilialMatriz]\r\nCodFisica=" + filial + "\r\n";
}

ConsoleDeTeste::ConsoleDeTeste(const ConnectionSettings& s, const std::string& filial)
    : programa(dir.caminho() / "quorvel-cli")
    , ini(dir.escrever("sistema_vora.ini", TextoDoIni(s, s.senha, filial)))
    , dadosDoUsuario(dir.caminho() / "dados")
{
    // copy_file throws when it fails, so no test goes on without its program.
    fs::copy_file(QUORVEL_CLI, programa);
}

Saida ConsoleDeTeste::Rodar(const std::vector<std::string>& argumentos) const
{
    return Iniciar(argumentos)->Esperar();
}

// The caller owns the process: letting go of the pointer while the child still runs kills it.
std::unique_ptr<Processo> ConsoleDeTeste::Iniciar(const std::vector<std::string>& argumentos) const
{
    return std::make_unique<Processo>(programa, argumentos,
        std::vector<std::pair<std::string, std::string>> { { "XDG_DATA_HOME", dadosDoUsuario.string() } });
}

std::vector<fs::path> ConsoleDeTeste::Registros() const
{
    std::vector<fs::path> saida;
    std::error_code erro;
    // A missing folder sets erro and gives an empty list instead of an exception, so a run that
    // left no record can be checked the same way.
    for (fs::directory_iterator it(dir.caminho() / "registros", erro), fim; !erro && it != fim; it.increment(erro))
        saida.push_back(it->path());
    // The order of a directory listing is unspecified.
    std::sort(saida.begin(), saida.end());
    return saida;
}

std::string LerArquivo(const fs::path& arquivo)
{
    std::ifstream entrada(arquivo, std::ios::binary);
    std::ostringstream bytes;
    bytes << entrada.rdbuf();
    return bytes.str();
}

// Reads the logins from the server's general log, which must be on and kept in a table. Only
// sessions that named the database when logging in are found, oldest first, so the first id
// belongs to the session opened first.
std::vector<unsigned long> SessoesDoBanco(BancoDeTeste& banco)
{
    std::vector<unsigned long> saida;
    for (const auto& l : banco.query("select thread_id from mysql.general_log where command_type = 'Connect' and "
                                     "argument like '% on " + banco.nome() + " using %' order by event_time, thread_id")
                             .linhas)
        saida.push_back(static_cast<unsigned long>(l.at(0).toInt64()));
    return saida;
}
