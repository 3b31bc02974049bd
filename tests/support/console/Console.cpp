/*
 * Sets up the command-line program in a temporary folder, runs it and collects what it leaves
 * behind, in files and on the server. ConsoleDeTeste writes the settings file and copies the
 * program beside it, and each run gets a user data folder inside the same place. The free
 * functions look at the database side: the sessions that logged in, the rows a run may change and
 * whether a statement only reads.
 */
#include "Console.h"

#include "Conteudo.h"
#include "Tabelas.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#ifndef QUORVEL_CLI
#error "QUORVEL_CLI must be defined by the build"
#endif

namespace fs = std::filesystem;

// The members are built in the order the struct declares them; dir must stay first, because the
// others take their paths from it.
ConsoleDeTeste::ConsoleDeTeste(const ConnectionSettings& s, const std::string& filial)
    : programa(dir.caminho() / "quorvel-cli")
    , ini(dir.escrever("sistema_vora.ini", ArquivoIni(s, s.password, filial)))
    , dadosDoUsuario(dir.caminho() / "dados")
{
    fs::copy_file(QUORVEL_CLI, programa);
}

Saida ConsoleDeTeste::Rodar(const std::vector<std::string>& argumentos) const
{
    // The temporary process object lives until the end of this statement, so it is still there
    // while Esperar() waits.
    return Iniciar(argumentos)->Esperar();
}

std::unique_ptr<Processo> ConsoleDeTeste::Iniciar(const std::vector<std::string>& argumentos) const
{
    return std::make_unique<Processo>(programa, argumentos,
        std::vector<std::pair<std::string, std::string>> { { "XDG_DATA_HOME", dadosDoUsuario.string() } });
}

std::vector<fs::path> ConsoleDeTeste::Registros() const
{
    std::vector<fs::path> saida;
    std::error_code erro;
    // With an error code, a folder that does not exist yet ends the loop at once and gives an
    // empty list instead of an exception.
    for (fs::directory_iterator it(dir.caminho() / "registros", erro), fim; !erro && it != fim; it.increment(erro))
        saida.push_back(it->path());
    // Directory entries come in no set order. Sorting by path gives oldest first as long as the
    // file names sort by time.
    std::sort(saida.begin(), saida.end());
    return saida;
}

std::vector<fs::path> ConsoleDeTeste::Diarios() const
{
    std::vector<fs::path> saida;
    for (const fs::path& pasta : { dir.caminho(), dadosDoUsuario / "quorvel" }) {
        std::error_code erro;
        for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
            // A prefix match, so that journals set aside under a longer name are found too.
            if (it->path().filename().string().rfind("quorvel-nlanc", 0) == 0)
                saida.push_back(it->path());
        }
    }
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

std::vector<unsigned long> SessoesDoBanco(BancoDeTeste& banco)
{
    std::vector<unsigned long> saida;
    // Reads the log table, so the server must write its general log there. The thread id settles
    // the order of logins with the same time.
    for (const auto& l : banco.query("select thread_id from mysql.general_log where command_type = 'Connect' and "
                                     "argument like '% on " + banco.nome() + " using %' order by event_time, thread_id")
                             .rows)
        saida.push_back(static_cast<unsigned long>(l.at(0).toInt64()));
    return saida;
}

// Each table is created before its rows go in, as exec() runs these in order. The lote keys sort
// differently as text and as numbers: '99001' comes after '100001' as text, though it is the
// smaller number.
const std::vector<std::string> kBancoDeExemplo = {
    kCriaFilial,
    "insert into filial values (1, 'Loja Um'), (2, 'Loja Dois')",
    kCriaSequenciador,
    kCriaSequenciador64,
    "insert into sequenciador values ('clientes', '1'), ('dependentes', '900')",
    "insert into sequenciador64 values ('paf_req25_r02', '3'), ('dav', '2')",
    "create table clientes (clientes_id bigint primary key, filial_id int)",
    "insert into clientes values (4001, 1), (9002, 2), (12001, 1)",
    "create table dependentes (dependentes_id bigint primary key)",
    "insert into dependentes values (7001)",
    "create table lote (lote_id varchar(20) primary key)",
    "insert into lote values ('99001'), ('100001')",
    "create table paf_req25_r06 (id bigint primary key)",
    "create table paf_req25_r06ex (id bigint primary key, filial_id int)",
    "insert into paf_req25_r06ex values (31001, 1)",
    "create table dav (dav_id bigint primary key, filial_id int)",
    "insert into dav values (5001, 1), (8001, 1)",
    kCriaNlanc,
    "insert into nlanc values (5)",
    kCriaMovment,
    "insert into movment values (88, 1), (99, 2)",
};

std::vector<std::string> ConteudoDosContadores(BancoDeTeste& banco)
{
    return Conteudo(banco, { "sequenciador", "sequenciador64", "nlanc" });
}

bool Contem(const std::string& texto, const std::string& parte)
{
    return texto.find(parte) != std::string::npos;
}

bool SoLeitura(std::string sql)
{
    // A blank text has no such character, so the erase empties it and the result is false.
    sql.erase(0, sql.find_first_not_of(" \r\n"));
    const auto comeca = [&](const char* p) { return sql.rfind(p, 0) == 0; };
    // A statement that starts in another way, even "Select " in mixed case, counts as one that may
    // change something.
    const bool leitura = comeca("select ") || comeca("SELECT ") || comeca("show ") || comeca("SHOW ")
        || comeca("SET SESSION ");
    // A locking read starts like a plain one, so the lock clauses and lock functions are sought
    // anywhere in the text.
    return leitura && !Contem(sql, " for update") && !Contem(sql, " lock in share mode") && !Contem(sql, "get_lock(")
        && !Contem(sql, "release_lock(");
}
