// The update run of the window, headless, on a big database: its wall time and peak memory,
// the server's own time for its statements, or the statement list it sends, for the peer to replay.
//
//   quorvel-bench BANCO CODFISICA tempo [VEZES]     (VEZES runs in a row; the mean is printed)
//   quorvel-bench BANCO CODFISICA rapido [VEZES]    (the same in the opt-in fast mode)
//   quorvel-bench BANCO CODFISICA servidor          (one run, and the server's time for it)
//   quorvel-bench BANCO CODFISICA compara           (one run in each mode: the same log, or exit 1)
//   quorvel-bench BANCO CODFISICA captura ARQUIVO
//
// The server comes from QUORVEL_TEST_HOST, _PORT, _USER and _PASSWORD. Figures go to standard
// output, one "name=value" a line.

#include "AmbienteDeTeste.h"
#include "Erros.h"
#include "FilialDaAtualizacao.h"
#include "MedidasDoProcesso.h"
#include "ParadaDasAtualizacoes.h"
#include "UDM.h"
#include "VidaDaAtualizacao.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

ConnectionSettings Conexao(const std::string& banco)
{
    ConnectionSettings s = ServidorDoAmbiente(true, "source the server's credentials.env");
    s.database = banco;
    return s;
}

// The window shows the lines; headless they are kept, to compare the two modes.
class Observador : public TObservadorDaAtualizacao {
public:
    void Anotar(const std::string& texto) override { linhas.push_back(texto); }
    void Progresso(std::size_t, std::size_t) override {}
    void Aviso(const std::string& texto) override { std::cerr << texto << '\n'; }
    std::vector<std::string> linhas;
};

struct Medida {
    double segundos = 0;
    std::size_t naoEncontradas = 0;
    std::vector<std::string> linhas;
};

// What a click on "Atualizar" does once the window is up, through the window's own life of a
// run: check the branch, then run.
Medida Executar(TDM& dm, const std::string& codFisica, bool rapido = false)
{
    const auto inicio = std::chrono::steady_clock::now();
    Configuracao ini;
    ini.codFisica = codFisica;
    PedidoDaAtualizacao pedido;
    pedido.rapido = rapido;
    Observador observador;
    TParadaDasAtualizacoes parada;
    // No NLanc adjustment here, so its journal is never written.
    TVidaDaAtualizacao vida(dm, ini, TDiarioNlanc({ std::filesystem::temp_directory_path() / "quorvel-bench-nlanc" }),
        pedido, "quorvel-bench", {}, &observador, parada);
    const ExecucaoDaAtualizacao execucao = vida.ConferirEExecutar();
    const auto fim = std::chrono::steady_clock::now();
    // It is not closed, so it leaves no record: a measure is of no store's run.
    if (execucao.desfecho == DesfechoDaAtualizacao::Falhou || !execucao.erro.mensagem.empty())
        throw std::runtime_error(execucao.erro.mensagem);
    if (execucao.desfecho != DesfechoDaAtualizacao::Concluida)
        throw std::runtime_error("the run stopped before its end");
    return { std::chrono::duration<double>(fim - inicio).count(), execucao.naoEncontradas.size(),
        std::move(observador.linhas) };
}

void Abrir(TDM& dm, const ConnectionSettings& s, const std::string& codFisica)
{
    dm.Conectar(s.host, s.database, s.user, s.password, s.port);
    AbrirFilialESequenciador(dm, codFisica);
}

using Contadores = std::map<std::string, long long>;

// Client/server exchanges of this session: statements (Questions counts queries and executions),
// prepares, and pings (among the admin commands).
constexpr const char* kStatus
    = "show session status where Variable_name in ('Questions', 'Com_stmt_prepare', 'Com_admin_commands')";

Contadores Status(Connection& conexao)
{
    const ResultRows r = conexao.query(kStatus);
    Contadores c;
    for (const auto& linha : r.rows)
        c[linha.at(0).toText()] = std::stoll(linha.at(1).toText());
    return c;
}

long long Trocas(const Contadores& antes, const Contadores& depois)
{
    long long total = 0;
    for (const auto& [nome, valor] : depois)
        total += valor - antes.at(nome);
    return total;
}

void Figura(const std::string& nome, const std::string& valor)
{
    std::cout << nome << '=' << valor << '\n';
}

std::string Fixo(double valor, int casas)
{
    char texto[64];
    std::snprintf(texto, sizeof texto, "%.*f", casas, valor);
    return texto;
}

// Rows the session's statements read (every Handler_read_ counter), and pages that the whole
// server read from disk: a measure of the work that does not depend on the machine's speed.
constexpr const char* kLeituras = "select (select sum(variable_value) from information_schema.session_status"
                                  " where variable_name like 'Handler\\_read\\_%'),"
                                  " (select variable_value from information_schema.global_status"
                                  " where variable_name = 'Innodb_buffer_pool_reads')";

std::pair<long long, long long> Leituras(Connection& conexao)
{
    const ResultRows r = conexao.query(kLeituras);
    return { std::stoll(r.rows.at(0).at(0).toText()), std::stoll(r.rows.at(0).at(1).toText()) };
}

// Runs in a row, as repeated clicks on "Atualizar" would be: a longer stretch to profile.
int Tempo(const ConnectionSettings& s, const std::string& codFisica, int vezes, bool rapido)
{
    TDM dm;
    Abrir(dm, s, codFisica);
    // The counters' query reads rows of its own, counted in the next reading.
    const auto calibracao = Leituras(dm.Conexao);
    const auto antes = Leituras(dm.Conexao);
    const long long custo = antes.first - calibracao.first;
    double total = 0;
    for (int i = 0; i < vezes; ++i)
        total += Executar(dm, codFisica, rapido).segundos;
    const auto depois = Leituras(dm.Conexao);
    Figura("run_wall_s", Fixo(total / vezes, 4));
    Figura("peak_rss_mb", Fixo(static_cast<double>(PicoDeMemoriaResidente()) / (1024.0 * 1024.0), 1));
    Figura("rows_read", std::to_string((depois.first - antes.first - custo) / vezes));
    Figura("pages_read", std::to_string((depois.second - antes.second) / vezes));
    return 0;
}

// The two modes, one run each: the same log lines, so the same value for every table.
int Compara(const ConnectionSettings& s, const std::string& codFisica)
{
    TDM dm;
    Abrir(dm, s, codFisica);
    const Medida fiel = Executar(dm, codFisica, false);
    const Medida rapida = Executar(dm, codFisica, true);
    for (std::size_t i = 0; i < std::max(fiel.linhas.size(), rapida.linhas.size()); ++i) {
        const std::string a = i < fiel.linhas.size() ? fiel.linhas[i] : "(nothing)";
        const std::string b = i < rapida.linhas.size() ? rapida.linhas[i] : "(nothing)";
        if (a != b)
            throw std::runtime_error("the fast mode differs at log line " + std::to_string(i + 1) + ": '" + a
                + "' against '" + b + "'");
    }
    Figura("same_log_lines", std::to_string(fiel.linhas.size()));
    return 0;
}

// The server's logs that a measurement reads: the slow log with a zero threshold for the
// measured session alone (its server time), the tables as output, and the general log when
// asked; put back as they were, also when the run fails. A log already on (the test command's
// server) stays on, so that its readers lose nothing.
class LogsDaMedida {
public:
    LogsDaMedida(Connection& admin, Connection& sessao) : admin_(admin)
    {
        const ResultRows estado
            = admin_.query("select @@global.general_log, @@global.log_output, @@global.slow_query_log");
        geralJaLigado_ = estado.rows.at(0).at(0).toText() == "1";
        saidaOriginal_ = estado.rows.at(0).at(1).toText();
        temTabela_ = saidaOriginal_.find("TABLE") != std::string::npos;
        lentoJaLigado_ = estado.rows.at(0).at(2).toText() == "1";
        if (!temTabela_)
            admin_.execute("set global log_output = '"
                + (saidaOriginal_ == "NONE" ? std::string() : saidaOriginal_ + ",") + "TABLE'");
        if (!lentoJaLigado_)
            admin_.execute("set global slow_query_log = 1");
        // A session takes the global switch when it connects, so it is also set in the session.
        sessao.execute("set session long_query_time = 0, slow_query_log = 1");
    }
    ~LogsDaMedida()
    {
        try {
            Desligar();
        } catch (const std::exception&) {
            // The measurement's own error is the one to report.
        }
    }
    LogsDaMedida(const LogsDaMedida&) = delete;
    LogsDaMedida& operator=(const LogsDaMedida&) = delete;

    void LigarGeral()
    {
        if (!geralJaLigado_)
            admin_.execute("set global general_log = 1");
        geralLigado_ = true;
    }
    // The session's slow log ends with the session; only the global switches go back.
    void Desligar()
    {
        if (desligados_)
            return;
        desligados_ = true;
        if (geralLigado_ && !geralJaLigado_)
            admin_.execute("set global general_log = 0");
        if (!lentoJaLigado_)
            admin_.execute("set global slow_query_log = 0");
        if (!temTabela_)
            admin_.execute("set global log_output = '" + saidaOriginal_ + "'");
    }

    bool GeralJaLigado() const { return geralJaLigado_; }
    bool LentoJaLigado() const { return lentoJaLigado_; }

private:
    Connection& admin_;
    bool geralJaLigado_ = false;
    bool lentoJaLigado_ = false;
    bool temTabela_ = false;
    std::string saidaOriginal_;
    bool geralLigado_ = false;
    bool desligados_ = false;
};

// One run with the slow log on for its session alone, at a zero threshold: the server's own
// execution time for the run's statements beside the run's wall time. Nothing warms up first.
int Servidor(const ConnectionSettings& s, const std::string& codFisica)
{
    TDM dm;
    Abrir(dm, s, codFisica);
    ConnectionSettings semBanco = s;
    semBanco.database.clear();
    Connection admin;
    admin.open(semBanco);
    LogsDaMedida logs(admin, dm.Conexao);
    const Medida medida = Executar(dm, codFisica);
    dm.Conexao.execute("set session slow_query_log = 0");
    logs.Desligar();
    const std::string sessao = std::to_string(dm.Conexao.threadId());
    const ResultRows servidor = admin.query("select coalesce(sum(time_to_sec(query_time)), 0) from mysql.slow_log"
                                            " where thread_id = " + sessao
                                            + " and sql_text not like 'set session%'");
    if (!logs.LentoJaLigado())
        admin.execute("truncate table mysql.slow_log");
    Figura("run_wall_s", Fixo(medida.segundos, 4));
    Figura("server_exec_s", Fixo(std::stod(servidor.rows.at(0).at(0).toText()), 4));
    return 0;
}

// Warms the server up, then captures one run's statements from the general log, filtered by the
// run's session, and writes them with ';' after each, as a client would read them.
int Captura(const ConnectionSettings& s, const std::string& codFisica, const std::string& arquivo)
{
    TDM dm;
    Abrir(dm, s, codFisica);
    const Medida aquecimento = Executar(dm, codFisica);

    ConnectionSettings semBanco = s;
    semBanco.database.clear();
    Connection admin;
    admin.open(semBanco);
    LogsDaMedida logs(admin, dm.Conexao);

    // Read before the general log goes on and after it goes off, so that the list holds the run alone.
    const Contadores base = Status(dm.Conexao);
    const Contadores calibracao = Status(dm.Conexao);
    logs.LigarGeral();
    const Medida capturada = Executar(dm, codFisica);
    logs.Desligar();
    const Contadores depois = Status(dm.Conexao);

    const std::string sessao = std::to_string(dm.Conexao.threadId());
    const ResultRows log = admin.query(
        "select argument from mysql.general_log where thread_id = " + sessao + " and command_type = 'Query'");
    const ResultRows servidor = admin.query("select coalesce(sum(time_to_sec(query_time)), 0) from mysql.slow_log"
                                            " where thread_id = " + sessao
                                            + " and sql_text not like 'show session status%'"
                                              " and sql_text not like 'set session%'");
    if (!logs.GeralJaLigado())
        admin.execute("truncate table mysql.general_log");
    if (!logs.LentoJaLigado())
        admin.execute("truncate table mysql.slow_log");

    // A log that was on already holds the whole session: the run is then what came between the
    // second status query and the third.
    std::vector<std::string> comandos;
    int statusVistos = 0;
    for (const auto& linha : log.rows) {
        std::string sql = linha.at(0).toText();
        if (sql == kStatus) {
            ++statusVistos;
            continue;
        }
        if (!logs.GeralJaLigado() || statusVistos == 2)
            comandos.push_back(std::move(sql));
    }

    std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
    for (const std::string& sql : comandos)
        saida << sql << ";\n";
    saida.close();
    if (!saida)
        throw std::runtime_error("could not write " + arquivo);

    // The status query itself is one exchange of the session.
    const long long custoDoStatus = Trocas(base, calibracao);
    Figura("statements", std::to_string(comandos.size()));
    Figura("round_trips", std::to_string(Trocas(calibracao, depois) - custoDoStatus));
    Figura("server_exec_s", Fixo(std::stod(servidor.rows.at(0).at(0).toText()), 4));
    Figura("tables_not_found", std::to_string(capturada.naoEncontradas));
    Figura("warmup_run_wall_s", Fixo(aquecimento.segundos, 4));
    Figura("capture_run_wall_s", Fixo(capturada.segundos, 4));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        const std::string modo = argc >= 4 ? argv[3] : "";
        if ((argc == 4 || argc == 5) && (modo == "tempo" || modo == "rapido")) {
            const int vezes = argc == 5 ? std::stoi(argv[4]) : 1;
            if (vezes < 1)
                throw std::runtime_error("VEZES must be at least 1");
            return Tempo(Conexao(argv[1]), argv[2], vezes, modo == "rapido");
        }
        if (argc == 4 && modo == "servidor")
            return Servidor(Conexao(argv[1]), argv[2]);
        if (argc == 4 && modo == "compara")
            return Compara(Conexao(argv[1]), argv[2]);
        if (argc == 5 && modo == "captura")
            return Captura(Conexao(argv[1]), argv[2], argv[4]);
        std::cerr << "uso: quorvel-bench BANCO CODFISICA tempo|rapido [VEZES]\n"
                     "     quorvel-bench BANCO CODFISICA servidor|compara\n"
                     "     quorvel-bench BANCO CODFISICA captura ARQUIVO\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "quorvel-bench: " << e.what() << '\n';
        return 1;
    }
}
