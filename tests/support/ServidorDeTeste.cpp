/*
 * Gives each test a database of its own on the test server, created on construction and dropped on
 * destruction, with one administrative connection running the fixtures' statements and queries. It
 * also makes temporary directories, and reads the server's general log to tell which statements a
 * session sent. Transaction, locking and similar statements can then be filtered out of such a
 * list.
 */
#include "ServidorDeTeste.h"

#include "AmbienteDeTeste.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

std::string sufixoAleatorio()
{
    static std::mt19937_64 gerador{std::random_device{}()};
    return std::to_string(gerador() % 1000000000ULL);
}

// The random part keeps test processes apart and the counter keeps names apart within one. For
// "qt_" and a suite called Vendas/Caixa the result looks like qt_Vendas_Caixa_48213_0. The suite
// is cut to 20 characters to keep the name within the server's 64, and other characters become '_'
// because the name goes into SQL unquoted.
std::string nomeUnico(const std::string& prefixo)
{
    static std::atomic<unsigned> contador{0};
    std::string base = prefixo;
    // Null when no test is running, as in a suite's set-up; the name then goes without the suite.
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        base += std::string(info->test_suite_name()).substr(0, 20) + "_";
    base += sufixoAleatorio() + "_" + std::to_string(contador++);
    for (char& c : base) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return base;
}

} // namespace

ConnectionSettings ServidorDeTeste()
{
    return ServidorDoAmbiente(false,
        "this test needs the test server. Run the tests through scripts/test.sh, which starts a MariaDB server and"
        " sets QUORVEL_TEST_HOST, QUORVEL_TEST_PORT, QUORVEL_TEST_USER and QUORVEL_TEST_PASSWORD.");
}

BancoDeTeste::BancoDeTeste()
    : BancoDeTeste(ServidorDeTeste())
{
}

BancoDeTeste::BancoDeTeste(const ConnectionSettings& servidor, const std::string& nome)
    : servidor_(servidor)
    , nome_(nome.empty() ? nomeUnico("qt_") : nome)
{
    const ConnectionSettings& s = servidor_;
    try {
        admin_.open(s);
    } catch (const std::exception& e) {
        throw std::runtime_error("Cannot reach the test server " + s.host + ":" + std::to_string(s.port)
            + " as " + s.user + ": " + e.what());
    }
    // The fixtures' writes stand on their own, whatever the server's default and the program's settings.
    admin_.execute("set session autocommit = 1");
    // Fails if a given nome already exists. The destructor does not run after a failed
    // constructor, so that existing database is not dropped.
    admin_.execute("CREATE DATABASE " + nome_ + " CHARACTER SET utf8mb4");
    // Lets the fixtures name their tables without the database.
    admin_.execute("USE " + nome_);
}

BancoDeTeste::~BancoDeTeste()
{
    try {
        admin_.execute("DROP DATABASE IF EXISTS " + nome_);
    } catch (const std::exception&) {
        // The server may be down on purpose; the throwaway server goes with its data.
    }
}

ConnectionSettings BancoDeTeste::settings() const
{
    ConnectionSettings s = servidor_;
    s.database = nome_;
    return s;
}

void BancoDeTeste::conectar(TDM& dm) const
{
    const ConnectionSettings s = settings();
    dm.Conectar(s.host, s.database, s.user, s.password, s.port);
}

// Replaces only the first %DB; a second one in the same text stays as it is.
std::string BancoDeTeste::comNome(std::string texto) const
{
    if (const auto p = texto.find("%DB"); p != std::string::npos)
        texto.replace(p, 3, nome_);
    return texto;
}

// Runs in order and stops at the first failure; under autocommit, what the earlier statements
// wrote stays.
void BancoDeTeste::exec(const std::vector<std::string>& statements)
{
    for (const auto& sql : statements)
        admin_.execute(sql);
}

ResultRows BancoDeTeste::query(const std::string& sql)
{
    return admin_.query(sql);
}

// No row gives an empty string, the same as an empty value does.
std::string BancoDeTeste::valor(const std::string& sql)
{
    ResultRows r = admin_.query(sql);
    if (r.rows.empty() || r.rows[0].empty())
        return {};
    return r.rows[0][0].toText();
}

bool BancoDeTeste::ehMySQL()
{
    return valor("select version()").find("MariaDB") == std::string::npos;
}

// A statement that succeeds is the error here, and its effects remain. The throw stands outside
// the try so that the catch does not take it for the server's answer.
std::string BancoDeTeste::erroDe(const std::string& sql)
{
    try {
        admin_.query(sql);
    } catch (const std::exception& e) {
        return e.what();
    }
    throw std::runtime_error("expected to fail on the test server: " + sql);
}

std::vector<std::string> BancoDeTeste::comandos(unsigned long sessao)
{
    // Without the log in a table the query below could find nothing, and a test would wrongly
    // conclude that the session sent no statements.
    if (valor("select @@general_log") != "1" || valor("select @@log_output").find("TABLE") == std::string::npos)
        throw std::runtime_error("The test server must run with --general-log=1 --log-output=TABLE");
    // A prepared statement is logged when prepared and again at each execution, so one run may
    // give two entries.
    ResultRows r = admin_.query("select argument from mysql.general_log where thread_id = " + std::to_string(sessao)
        + " and command_type in ('Query', 'Prepare', 'Execute')");
    std::vector<std::string> saida;
    for (const auto& linha : r.rows)
        saida.push_back(linha[0].toText());
    return saida;
}

DiretorioTemporario::DiretorioTemporario()
{
    caminho_ = std::filesystem::temp_directory_path() / ("quorvel-teste-" + sufixoAleatorio());
    std::filesystem::create_directories(caminho_);
}

DiretorioTemporario::~DiretorioTemporario()
{
    // The overload with an error code does not throw on a failed removal, which in a destructor
    // would end the program.
    std::error_code ignorado;
    std::filesystem::remove_all(caminho_, ignorado);
}

std::filesystem::path DiretorioTemporario::escrever(const std::string& nome, const std::string& conteudo) const
{
    const auto arquivo = caminho_ / nome;
    // Binary keeps CRLF and random bytes as given; the temporary stream closes at the end of this
    // statement, before the path is returned.
    std::ofstream(arquivo, std::ios::binary) << conteudo;
    return arquivo;
}

// Compares case and spacing exactly: "select nlanc_id from nlanc for update" counts as control by
// its ending, while "update nlanc set nlanc_id = 5" does not.
bool EhDeControle(const std::string& comando)
{
    const auto comeca = [&](std::string_view p) { return comando.rfind(p, 0) == 0; };
    const auto termina = [&](std::string_view p) {
        // The size is checked first, as the subtraction would wrap around for a command shorter
        // than the ending.
        return comando.size() >= p.size() && comando.compare(comando.size() - p.size(), p.size(), p) == 0;
    };
    return comeca("SET SESSION ") || comando == "start transaction" || comando == "commit"
        || comando == "rollback" || comando == "lock tables nlanc write" || comando == "unlock tables"
        || termina(" lock in share mode") || termina(" for update") || comeca("select get_lock(")
        || comeca("select sequencia from sequenciador")
        || comeca("select release_lock(") || comando == "SHOW WARNINGS"
        || comeca("select @@hostname, @@port, database(), ");
}

std::vector<std::string> SemControle(const std::vector<std::string>& comandos)
{
    std::vector<std::string> saida;
    for (const auto& c : comandos) {
        if (!EhDeControle(c))
            saida.push_back(c);
    }
    return saida;
}
