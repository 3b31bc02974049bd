#include "Connection.h"

#include "Diretorios.h"
#include "Erros.h"
#include "KeepaliveTcp.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <limits>
#include <system_error>

namespace {

struct ResultFree {
    void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultFree>;

struct StatementClose {
    void operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }
};
using StatementPtr = std::unique_ptr<MYSQL_STMT, StatementClose>;

// A field with this charsetnr holds bytes rather than characters. Numeric and date columns report
// it too, so Column::binary alone does not mean a binary string.
constexpr unsigned kCharsetBinario = 63;

// In seconds; a nonzero prazoDeResposta given to open() takes its place.
constexpr unsigned kPrazoDeConexao = 10;
constexpr unsigned kPrazoDoPing = 5;

// Every session of the program: a lock held by a till ends the waiting statement with the
// server's "Lock wait timeout exceeded" within a minute (never later than the server's own
// setting); a session whose link is lost (a cut cable, a PC that lost power) is dropped, with
// the row locks of its open transaction, 30 s after the server last heard from it or last
// wrote to it, instead of the server's 8 hours, so that a till waits on them less than its own
// lock wait (an idle window connects again before its next run); and each statement is its own
// transaction unless a run opens one, even where the server starts sessions with autocommit
// off, so that no lock outlives the statement that took it. MySQL takes these values only as
// integers, hence the casts.
constexpr const char* kAjustesDaSessao[] = {
    "autocommit = 1",
    "lock_wait_timeout = CAST(LEAST(@@global.lock_wait_timeout, 60) AS UNSIGNED)",
    "innodb_lock_wait_timeout = CAST(LEAST(@@global.innodb_lock_wait_timeout, 60) AS UNSIGNED)",
    // Also while the server reads a statement's packet: net_read_timeout is only for reads
    // within a statement, which the program never makes.
    "wait_timeout = CAST(LEAST(@@global.wait_timeout, 30) AS UNSIGNED)",
    // A reply that fills the socket's buffer on a dead link.
    "net_write_timeout = CAST(LEAST(@@global.net_write_timeout, 30) AS UNSIGNED)",
};

// A silent link (a pulled cable, a VPN gone) is dropped after about 45 seconds; a live
// server answers the probes, so a long statement or lock wait is never cut.
constexpr KeepaliveTcp kKeepalive { 20, 5, 5, 45 };

// After one of these the handle is of no more use, since reconnecting is switched off: only
// another open() helps.
bool isLinkLost(unsigned codigo)
{
    return codigo == CR_SERVER_GONE_ERROR || codigo == CR_SERVER_LOST || codigo == CR_SERVER_LOST_EXTENDED;
}

// On an open session a TLS error is the link failing under the encryption (a read that timed
// out, a reset): it is the lost link that a plain link reports, and is told as one.
ErroDoServidor erroDaSessao(unsigned codigo, const char* mensagem)
{
    if (codigo == CR_SSL_CONNECTION_ERROR)
        return ErroDoServidor(CR_SERVER_LOST, "Lost connection to server during query");
    return ErroDoServidor(codigo, mensagem);
}

// The warnings of a non-strict server that mean a written value is not the one sent.
bool altersWrittenValue(unsigned codigo)
{
    // Codes missing here pass silently in failIfValueAltered(); adding one makes writes that raise
    // it fail.
    switch (codigo) {
    case ER_WARN_DATA_OUT_OF_RANGE:
    case ER_DATA_OUT_OF_RANGE:
    case WARN_DATA_TRUNCATED:
    case ER_DATA_TOO_LONG:
    case ER_TRUNCATED_WRONG_VALUE:
    case ER_TRUNCATED_WRONG_VALUE_FOR_FIELD:
    case ER_INVALID_CHARACTER_STRING:
    case ER_WARN_NULL_TO_NOTNULL:
    // Without strict mode, a multi-row insert or an update stores the column's implicit default
    // for a NULL and reports this error number as a mere warning.
    case ER_BAD_NULL_ERROR:
        return true;
    default:
        return false;
    }
}

// YEAR counts as an integer; DECIMAL and BIT do not, so toValue() leaves them as text and kindOf()
// calls them Other.
bool isIntegerType(enum_field_types tipo)
{
    switch (tipo) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        return true;
    default:
        return false;
    }
}

bool isUnsigned(const MYSQL_FIELD& campo)
{
    return (campo.flags & UNSIGNED_FLAG) != 0;
}

// Integers keep their width as the server declares it; everything else stays text.
Value toValue(const char* dados, unsigned long tamanho, const MYSQL_FIELD& campo)
{
    // A null pointer is SQL NULL, while an empty text comes as a valid pointer with length 0, so
    // the two stay distinct.
    if (dados == nullptr)
        return Value::null();
    std::string texto(dados, tamanho);
    if (!isIntegerType(campo.type))
        return Value(std::move(texto));
    std::int64_t numero = 0;
    try {
        numero = TextoParaInt64(texto);
    } catch (const ErroConversao&) {
        return Value(std::move(texto)); // an unsigned BIGINT beyond the signed range
    }
    const bool cabeEm32 = numero >= std::numeric_limits<std::int32_t>::min()
        && numero <= std::numeric_limits<std::int32_t>::max();
    // The declared type picks the width, not the value: 5 from an INT becomes 32-bit, but 5 from a
    // BIGINT or INT UNSIGNED stays 64-bit. Otherwise the integer width could change from row to
    // row within one column.
    const bool tipoDe64 = campo.type == MYSQL_TYPE_LONGLONG || (campo.type == MYSQL_TYPE_LONG && isUnsigned(campo));
    if (cabeEm32 && !tipoDe64)
        return Value(static_cast<std::int32_t>(numero));
    return Value(numero);
}

// The wire type is the same for CHAR and BINARY, VARCHAR and VARBINARY, TEXT and BLOB; only
// binario tells them apart. The width appears just for the fixed and variable strings, and the
// four blob sizes share one name.
std::string typeNameOf(const MYSQL_FIELD& campo, bool binario, unsigned long largura)
{
    const std::string sinal = isUnsigned(campo) ? " unsigned" : "";
    switch (campo.type) {
    case MYSQL_TYPE_TINY: return "tinyint" + sinal;
    case MYSQL_TYPE_SHORT: return "smallint" + sinal;
    case MYSQL_TYPE_INT24: return "mediumint" + sinal;
    case MYSQL_TYPE_LONG: return "int" + sinal;
    case MYSQL_TYPE_LONGLONG: return "bigint" + sinal;
    case MYSQL_TYPE_YEAR: return "year";
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return "decimal";
    case MYSQL_TYPE_FLOAT: return "float";
    case MYSQL_TYPE_DOUBLE: return "double";
    case MYSQL_TYPE_BIT: return "bit";
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return "date";
    case MYSQL_TYPE_TIME: return "time";
    case MYSQL_TYPE_DATETIME: return "datetime";
    case MYSQL_TYPE_TIMESTAMP: return "timestamp";
    case MYSQL_TYPE_STRING: return (binario ? "binary(" : "char(") + std::to_string(largura) + ")";
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR: return (binario ? "varbinary(" : "varchar(") + std::to_string(largura) + ")";
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB: return binario ? "blob" : "text";
    case MYSQL_TYPE_NULL: return "null";
    default: return "type " + std::to_string(static_cast<int>(campo.type));
    }
}

// Binary strings and blobs count as Text as well; a caller that must tell them apart looks at
// Column::binary.
Column::Kind kindOf(const MYSQL_FIELD& campo)
{
    switch (campo.type) {
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
        return Column::Kind::Text;
    default:
        return isIntegerType(campo.type) ? Column::Kind::Integer : Column::Kind::Other;
    }
}

Column describe(const MYSQL_FIELD& campo)
{
    Column coluna;
    coluna.name.assign(campo.name, campo.name_length);
    coluna.kind = kindOf(campo);
    // The three smaller types fit even when unsigned (a MEDIUMINT UNSIGNED ends at 16777215), but
    // an INT UNSIGNED reaches 4294967295, past the signed limit of 2147483647.
    coluna.fitsInt32 = campo.type == MYSQL_TYPE_TINY || campo.type == MYSQL_TYPE_SHORT
        || campo.type == MYSQL_TYPE_INT24 || (campo.type == MYSQL_TYPE_LONG && !isUnsigned(campo));
    coluna.binary = campo.charsetnr == kCharsetBinario;
    unsigned bytesPorCaractere = 1;
    if (!coluna.binary) {
        // An unknown character set leaves the divisor at 1, and the width is then a count of
        // bytes.
        if (const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(campo.charsetnr); cs && cs->char_maxlen > 0)
            bytesPorCaractere = cs->char_maxlen;
    }
    // The server gives the length in bytes at the widest character: a varchar(35) sent as utf8mb4
    // reports 140, and 140 / 4 gives 35 again.
    coluna.widthInCharacters = campo.length / bytesPorCaractere;
    coluna.typeName = typeNameOf(campo, coluna.binary, coluna.widthInCharacters);
    return coluna;
}

// The one place where a result's columns are described, for both kinds of statement.
std::vector<Column> describeAll(MYSQL_RES* resultado)
{
    // The field array belongs to the result and goes with it; describe() copies names into
    // strings, so the columns may outlive it.
    const unsigned n = mysql_num_fields(resultado);
    const MYSQL_FIELD* campos = mysql_fetch_fields(resultado);
    std::vector<Column> colunas;
    colunas.reserve(n);
    for (unsigned i = 0; i < n; ++i)
        colunas.push_back(describe(campos[i]));
    return colunas;
}

// The settings in one statement; should a server refuse it (one that lacks a variable, or takes
// a value in another form), each alone, leaving out those it refuses: a setting never stops the login.
void ajustarSessao(MYSQL* m)
{
    const auto enviar = [m](const std::string& sql) {
        if (mysql_real_query(m, sql.data(), sql.size()) == 0)
            return true;
        if (const ErroDoServidor erro = erroDaSessao(mysql_errno(m), mysql_error(m)); isLinkLost(erro.codigo()))
            throw erro;
        return false;
    };
    std::string todos;
    for (const char* ajuste : kAjustesDaSessao)
        todos += (todos.empty() ? "SET SESSION " : ", ") + std::string(ajuste);
    if (enviar(todos))
        return;
    for (const char* ajuste : kAjustesDaSessao)
        enviar("SET SESSION " + std::string(ajuste));
}

} // namespace

bool ErroDoServidor::TabelaInexistente() const
{
    return codigo_ == ER_NO_SUCH_TABLE;
}

bool ErroDoServidor::AcessoNegado() const
{
    // Refusals for a database, a table or a privilege, met by a user whose login was accepted.
    return codigo_ == ER_DBACCESS_DENIED_ERROR || codigo_ == ER_TABLEACCESS_DENIED_ERROR
        || codigo_ == ER_SPECIFIC_ACCESS_DENIED_ERROR;
}

bool ErroDoServidor::SemPermissao() const
{
    // Wider than AcessoNegado(): it adds a refused login and refusals for a single column or a
    // stored routine.
    return AcessoNegado() || codigo_ == ER_ACCESS_DENIED_ERROR || codigo_ == ER_COLUMNACCESS_DENIED_ERROR
        || codigo_ == ER_PROCACCESS_DENIED_ERROR || codigo_ == ER_ACCESS_DENIED_NO_PASSWORD_ERROR;
}

bool ErroDoServidor::SemLigacao() const
{
    // 4031: MySQL's notice that it dropped an idle session, read in place of the next reply.
    constexpr unsigned kSessaoOciosaEncerrada = 4031;
    // Wider than isLinkLost(): it also covers a connect that never succeeded, a server shutting
    // down and a killed session. These others do not set linkLost_, so isAlive() learns of them
    // through its ping.
    return isLinkLost(codigo_) || codigo_ == CR_CONNECTION_ERROR || codigo_ == CR_CONN_HOST_ERROR
        || codigo_ == CR_UNKNOWN_HOST || codigo_ == ER_SERVER_SHUTDOWN || codigo_ == ER_CONNECTION_KILLED
        || codigo_ == kSessaoOciosaEncerrada;
}

bool ErroDoServidor::EsperaPorTrava() const
{
    // The two leave different states behind: a deadlock has rolled back the whole transaction,
    // while a lock wait timeout by default undoes only the waiting statement. A retry inside a
    // transaction must allow for that.
    return codigo_ == ER_LOCK_WAIT_TIMEOUT || codigo_ == ER_LOCK_DEADLOCK;
}

bool ErroDoServidor::LinhaMudou() const
{
    // MariaDB raises this when a locking read or a write meets a row changed since the
    // transaction's snapshot was taken.
    return codigo_ == ER_CHECKREAD;
}

ClasseDoErro ErroDoServidor::classe() const
{
    if (SemLigacao())
        return { TipoDoErro::SemLigacao, codigo_ };
    if (SemPermissao())
        return { TipoDoErro::SemPermissao, codigo_ };
    if (EsperaPorTrava())
        return { TipoDoErro::EsperaPorTrava, codigo_ };
    return { TipoDoErro::Outro, codigo_ };
}

ClasseDoErro ErroSemConexao::classe() const
{
    ClasseDoErro classe = ErroDoServidor::classe();
    classe.semConexao = true;
    return classe;
}

ClasseDoErro ClasseDe(const std::exception& erro)
{
    const auto* geral = dynamic_cast<const ErroGeral*>(&erro);
    return geral != nullptr ? geral->classe() : ClasseDoErro {};
}

void Connection::HandleCloser::operator()(st_mysql* m) const
{
    // Also frees what mysql_init() allocated, so an open() that throws midway leaks nothing when
    // its local pointer goes.
    mysql_close(m);
}

namespace {

struct FecharHandle {
    void operator()(MYSQL* m) const { mysql_close(m); }
};
using HandlePtr = std::unique_ptr<MYSQL, FecharHandle>;

enum class ModoTls {
    Verificado,     // TLS, the certificate checked
    SemVerificacao, // TLS, any certificate
    Nenhum,
};

// One login attempt in the given TLS mode; null when it failed, with the library's or the
// server's number and message.
HandlePtr tentarLogin(const ConnectionSettings& settings, unsigned prazoDeResposta, ModoTls modo, unsigned& codigo,
    std::string& mensagem, bool& servidorOfereceTls)
{
    HandlePtr novo(mysql_init(nullptr));
    if (!novo)
        throw ErroGeral("Out of memory");
    MYSQL* m = novo.get();
    const auto opcao = [m](mysql_option qual, const void* valor, const char* nome) {
        if (mysql_optionsv(m, qual, valor) != 0)
            throw ErroGeral(std::string("The client library refused the option ") + nome);
    };

    // TCP always: the client would take a Unix socket for "localhost".
    unsigned protocolo = MYSQL_PROTOCOL_TCP;
    my_bool semReconexao = 0;
    unsigned prazoConexao = prazoDeResposta != 0 ? prazoDeResposta : kPrazoDeConexao;
    opcao(MYSQL_OPT_PROTOCOL, &protocolo, "MYSQL_OPT_PROTOCOL");
    opcao(MYSQL_OPT_RECONNECT, &semReconexao, "MYSQL_OPT_RECONNECT");
    opcao(MYSQL_OPT_CONNECT_TIMEOUT, &prazoConexao, "MYSQL_OPT_CONNECT_TIMEOUT");
    if (prazoDeResposta != 0) {
        opcao(MYSQL_OPT_READ_TIMEOUT, &prazoDeResposta, "MYSQL_OPT_READ_TIMEOUT");
        opcao(MYSQL_OPT_WRITE_TIMEOUT, &prazoDeResposta, "MYSQL_OPT_WRITE_TIMEOUT");
    }
    opcao(MYSQL_SET_CHARSET_NAME, "utf8mb4", "MYSQL_SET_CHARSET_NAME");
    // Said either way, so that the library's version does not decide (3.4 verifies by default).
    my_bool usarTls = modo != ModoTls::Nenhum ? 1 : 0;
    my_bool verificar = modo == ModoTls::Verificado ? 1 : 0;
    opcao(MYSQL_OPT_SSL_ENFORCE, &usarTls, "MYSQL_OPT_SSL_ENFORCE");
    opcao(MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verificar, "MYSQL_OPT_SSL_VERIFY_SERVER_CERT");
    if (!settings.tlsCa.empty())
        opcao(MYSQL_OPT_SSL_CA, settings.tlsCa.c_str(), "MYSQL_OPT_SSL_CA");
    // Authentication plugins (ed25519, caching_sha2_password) ship beside the program.
    const std::string plugins = (DiretorioDoPrograma() / "plugin").string();
    if (std::error_code e; std::filesystem::is_directory(plugins, e))
        opcao(MYSQL_PLUGIN_DIR, plugins.c_str(), "MYSQL_PLUGIN_DIR");

    const char* banco = settings.database.empty() ? nullptr : settings.database.c_str();
    if (mysql_real_connect(m, settings.host.c_str(), settings.user.c_str(), settings.password.c_str(), banco,
            settings.port, nullptr, 0))
        return novo;
    codigo = mysql_errno(m);
    mensagem = mysql_error(m);
    // The server's greeting, read before any password was sent.
    servidorOfereceTls = (m->server_capabilities & CLIENT_SSL) != 0;
    return nullptr;
}

} // namespace

void Connection::open(const ConnectionSettings& settings, unsigned prazoDeResposta)
{
    close();
    unsigned codigo = 0;
    std::string mensagem;
    bool ofereceTls = false;
    // Without tls=exigir the login is the one the stores always made: no TLS, unless the
    // library starts it by itself. When it fails in the client itself after a greeting that
    // offered TLS, it is made again over TLS, unchecked, as MySQL's own clients prefer: a first
    // caching_sha2_password login without TLS is an RSA exchange that the zip's client does
    // through Windows' CNG, which wine cannot do (it gives up without a message of its own, and
    // the library says "Can't connect to server (0)."); over TLS the password goes inside the
    // link. No weaker than that RSA exchange, whose key the client takes from the server unchecked.
    const ModoTls primeiro = settings.requireTls ? ModoTls::Verificado : ModoTls::Nenhum;
    HandlePtr novo = tentarLogin(settings, prazoDeResposta, primeiro, codigo, mensagem, ofereceTls);
    const bool falhaDoCliente = codigo >= CR_MIN_ERROR && codigo <= CR_MAX_ERROR;
    if (!novo && primeiro == ModoTls::Nenhum && ofereceTls && falhaDoCliente)
        novo = tentarLogin(settings, prazoDeResposta, ModoTls::SemVerificacao, codigo, mensagem, ofereceTls);
    if (!novo)
        throw ErroDoServidor(codigo, mensagem);
    MYSQL* m = novo.get();

    // utf8mb4 came with MySQL 5.5.3; older servers get utf8.
    if (mysql_get_server_version(m) < 50503 && mysql_set_character_set(m, "utf8") != 0)
        throw ErroDoServidor(mysql_errno(m), mysql_error(m));

    ajustarSessao(m);

    try {
        LigarKeepalive(static_cast<std::uintptr_t>(mysql_get_socket(m)), kKeepalive);
    } catch (const std::system_error& e) {
        throw ErroGeral(std::string("Cannot watch the link to the server: ") + e.what());
    }

    threadId_ = mysql_thread_id(m);
    std::lock_guard trava(handleMutex_);
    handle_.reset(novo.release());
    linkLost_ = false;
}

void Connection::close()
{
    // Waits for a cancel() under way, which would otherwise go on using a freed handle.
    std::lock_guard trava(handleMutex_);
    handle_.reset();
    threadId_ = 0;
    linkLost_ = false;
}

void Connection::cancel()
{
    // The link is cut but the handle is not freed, so a thread blocked in a statement gets an
    // error, not a dangling pointer. linkLost_ is left for that thread to set, as it is neither
    // atomic nor guarded here.
    std::lock_guard trava(handleMutex_);
    if (MYSQL* m = handle_.get())
        mariadb_cancel(m);
}

bool Connection::isAlive()
{
    if (!handle_ || linkLost_)
        return false;
    // A server that froze while the program was idle never answers: the link is dropped then.
    std::mutex mutex;
    std::condition_variable respondeu;
    bool fim = false;
    // The predicate on fim covers a ping that ends before this thread starts to wait, when the
    // notification alone would be missed. After 5 seconds without fim, cancel() cuts the link and
    // the blocked mysql_ping() returns an error.
    std::thread vigia([&] {
        std::unique_lock trava(mutex);
        if (!respondeu.wait_for(trava, std::chrono::seconds(kPrazoDoPing), [&] { return fim; }))
            cancel();
    });
    const bool vivo = mysql_ping(handle_.get()) == 0;
    {
        std::lock_guard trava(mutex);
        fim = true;
    }
    respondeu.notify_one();
    // The thread uses this function's locals by reference, and destroying a thread not yet joined
    // would terminate the program.
    vigia.join();
    if (!vivo)
        linkLost_ = true;
    return vivo;
}

unsigned long Connection::serverVersion() const
{
    return mysql_get_server_version(requireOpen());
}

bool Connection::serverIsMariaDB() const
{
    const char* versao = mysql_get_server_info(requireOpen());
    return versao != nullptr && std::strstr(versao, "MariaDB") != nullptr;
}

st_mysql* Connection::requireOpen() const
{
    // Checks only that a handle exists; one whose link is lost passes and fails when the statement
    // is sent.
    if (!handle_)
        throw ErroGeral("Not connected");
    return handle_.get();
}

void Connection::fail()
{
    MYSQL* m = handle_.get();
    const ErroDoServidor erro = erroDaSessao(mysql_errno(m), mysql_error(m));
    const unsigned codigo = erro.codigo();
    if (isLinkLost(codigo))
        linkLost_ = true;
    if (codigo == ER_PARSE_ERROR || codigo == ER_BAD_FIELD_ERROR)
        throw ErroDoServidor(codigo, erro.what() + ansiQuotesNotice());
    throw erro;
}

// Texts are written in double quotes, which ANSI_QUOTES reads as names: say so rather than
// leave the user with a bare syntax error. Asked only after such an error.
std::string Connection::ansiQuotesNotice()
{
    MYSQL* m = handle_.get();
    const std::string sql = "select @@session.sql_mode";
    // Sent directly, not through query(), whose failure would lead back into fail() and here
    // again. Whatever goes wrong gives an empty notice, so the first error still reaches the
    // caller.
    if (mysql_real_query(m, sql.data(), sql.size()) != 0)
        return {};
    ResultPtr resultado(mysql_store_result(m));
    MYSQL_ROW linha = resultado ? mysql_fetch_row(resultado.get()) : nullptr;
    if (linha == nullptr || linha[0] == nullptr || std::string(linha[0]).find("ANSI_QUOTES") == std::string::npos)
        return {};
    return " (o servidor está no modo ANSI_QUOTES, em que textos entre aspas duplas são lidos como nomes;"
           " retire ANSI_QUOTES do sql_mode do servidor)";
}

void Connection::sendQuery(const std::string& sql)
{
    MYSQL* m = requireOpen();
    if (mysql_real_query(m, sql.data(), sql.size()) != 0)
        fail();
}

void Connection::discardPendingResults()
{
    MYSQL* m = handle_.get();
    // A CALL, for example, ends with an extra status reply; left unread, it would make the next
    // statement fail with "Commands out of sync".
    while (mysql_more_results(m)) {
        // Above 0 is an error, 0 means another result is ready, and -1 means there are none left.
        if (mysql_next_result(m) > 0)
            fail();
        ResultPtr(mysql_store_result(m));
    }
}

ResultRows Connection::query(const std::string& sql)
{
    sendQuery(sql);
    MYSQL* m = handle_.get();
    ResultPtr resultado(mysql_store_result(m));
    if (!resultado) {
        // No result but a nonzero field count means that rows were due and storing them failed; a
        // zero count is a statement without rows, such as an UPDATE.
        if (mysql_field_count(m) != 0)
            fail();
        discardPendingResults();
        return {};
    }

    ResultRows rows;
    rows.columns = describeAll(resultado.get());
    const unsigned n = static_cast<unsigned>(rows.columns.size());
    const MYSQL_FIELD* campos = mysql_fetch_fields(resultado.get());

    rows.rows.reserve(mysql_num_rows(resultado.get()));
    while (MYSQL_ROW linha = mysql_fetch_row(resultado.get())) {
        // The lengths hold for the current row only, so they are fetched again after each row.
        const unsigned long* tamanhos = mysql_fetch_lengths(resultado.get());
        std::vector<Value> valores;
        valores.reserve(n);
        for (unsigned i = 0; i < n; ++i)
            valores.push_back(toValue(linha[i], tamanhos[i], campos[i]));
        rows.rows.push_back(std::move(valores));
    }
    discardPendingResults();
    return rows;
}

ResultRows Connection::query(const std::string& sql, const std::vector<Value>& parametros)
{
    MYSQL* m = requireOpen();
    StatementPtr stmt(mysql_stmt_init(m));
    if (!stmt)
        fail();
    auto stmtFail = [&]() {
        const ErroDoServidor erro = erroDaSessao(mysql_stmt_errno(stmt.get()), mysql_stmt_error(stmt.get()));
        if (isLinkLost(erro.codigo()))
            linkLost_ = true;
        throw erro;
    };

    if (mysql_stmt_prepare(stmt.get(), sql.data(), sql.size()) != 0)
        stmtFail();
    if (mysql_stmt_param_count(stmt.get()) != parametros.size())
        throw ErroGeral("Wrong number of parameters for: " + sql);

    std::vector<std::string> textos;
    textos.reserve(parametros.size());
    for (const Value& p : parametros)
        textos.push_back(p.toText());
    std::vector<MYSQL_BIND> entrada(parametros.size());
    std::vector<unsigned long> tamanhosEntrada(parametros.size());
    for (std::size_t i = 0; i < parametros.size(); ++i) {
        if (parametros[i].isNull()) {
            entrada[i].buffer_type = MYSQL_TYPE_NULL;
            continue;
        }
        tamanhosEntrada[i] = textos[i].size();
        entrada[i].buffer_type = MYSQL_TYPE_STRING;
        entrada[i].buffer = textos[i].data();
        entrada[i].buffer_length = textos[i].size();
        entrada[i].length = &tamanhosEntrada[i];
    }
    if (!entrada.empty() && mysql_stmt_bind_param(stmt.get(), entrada.data()) != 0)
        stmtFail();
    if (mysql_stmt_execute(stmt.get()) != 0 || mysql_stmt_store_result(stmt.get()) != 0)
        stmtFail();

    ResultPtr meta(mysql_stmt_result_metadata(stmt.get()));
    if (!meta)
        return {};

    ResultRows rows;
    rows.columns = describeAll(meta.get());
    const unsigned n = static_cast<unsigned>(rows.columns.size());
    const MYSQL_FIELD* campos = mysql_fetch_fields(meta.get());

    // Every column is fetched as text, as the text protocol would deliver it.
    constexpr unsigned long kBufferInicial = 64;
    std::vector<std::string> buffers(n, std::string(kBufferInicial, '\0'));
    std::vector<unsigned long> tamanhos(n);
    std::vector<my_bool> nulos(n);
    std::vector<MYSQL_BIND> saida(n);
    for (unsigned i = 0; i < n; ++i) {
        saida[i].buffer_type = MYSQL_TYPE_STRING;
        saida[i].buffer = buffers[i].data();
        saida[i].buffer_length = kBufferInicial;
        saida[i].length = &tamanhos[i];
        saida[i].is_null = &nulos[i];
    }
    if (n > 0 && mysql_stmt_bind_result(stmt.get(), saida.data()) != 0)
        stmtFail();

    int rc = 0;
    while ((rc = mysql_stmt_fetch(stmt.get())) == 0 || rc == MYSQL_DATA_TRUNCATED) {
        std::vector<Value> valores;
        valores.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            if (nulos[i]) {
                valores.push_back(Value::null());
                continue;
            }
            std::string texto(buffers[i].data(), std::min(tamanhos[i], kBufferInicial));
            if (tamanhos[i] > kBufferInicial) {
                texto.assign(tamanhos[i], '\0');
                MYSQL_BIND completo{};
                completo.buffer_type = MYSQL_TYPE_STRING;
                completo.buffer = texto.data();
                completo.buffer_length = tamanhos[i];
                if (mysql_stmt_fetch_column(stmt.get(), &completo, i, 0) != 0)
                    stmtFail();
            }
            valores.push_back(toValue(texto.data(), texto.size(), campos[i]));
        }
        rows.rows.push_back(std::move(valores));
    }
    if (rc == 1)
        stmtFail();
    return rows;
}

std::uint64_t Connection::execute(const std::string& sql)
{
    sendQuery(sql);
    MYSQL* m = handle_.get();
    ResultPtr descartado(mysql_store_result(m));
    if (!descartado && mysql_field_count(m) != 0)
        fail();
    // Taken before the pending results are read, since each further reply replaces the count. An
    // UPDATE that sets a value the row already has counts 0.
    const std::uint64_t afetadas = mysql_affected_rows(m);
    discardPendingResults();
    return afetadas;
}

std::vector<unsigned> Connection::executeInOnePacket(const std::vector<std::string>& statements)
{
    MYSQL* m = requireOpen();
    std::vector<unsigned> avisos;
    if (statements.empty())
        return avisos;
    std::string pacote;
    // "a" and "b" become "a;b". A statement must not bring its own final ';', which would leave an
    // empty statement between the two.
    for (const std::string& sql : statements)
        pacote += (pacote.empty() ? "" : ";") + sql;
    if (mysql_set_server_option(m, MYSQL_OPTION_MULTI_STATEMENTS_ON) != 0)
        fail();
    try {
        sendQuery(pacote);
        for (;;) {
            ResultPtr descartado(mysql_store_result(m));
            if (!descartado && mysql_field_count(m) != 0)
                fail();
            // Has to come before mysql_next_result(), which replaces the count with that of the
            // next reply.
            avisos.push_back(mysql_warning_count(m));
            const int proximo = mysql_next_result(m);
            // The statements before the failing one have already run; only a transaction opened by
            // the caller can undo them.
            if (proximo > 0)
                fail();
            if (proximo < 0)
                break;
        }
    } catch (const std::exception&) {
        // The outcome is ignored so that the first error is the one raised; if the reset fails,
        // the link has already been dropped.
        oneStatementAPacket();
        throw;
    }
    if (!oneStatementAPacket())
        fail();
    return avisos;
}

bool Connection::oneStatementAPacket()
{
    if (mysql_set_server_option(handle_.get(), MYSQL_OPTION_MULTI_STATEMENTS_OFF) == 0)
        return true;
    // A session left taking several statements a packet would run whatever a text held after a ';'.
    cancel();
    return false;
}

unsigned Connection::warningCount() const
{
    // Belongs to the latest reply, so it must be read before any other statement is sent.
    return mysql_warning_count(requireOpen());
}

void Connection::failIfValueAltered()
{
    // The write has already taken place when this raises, so undoing it takes a rollback by the
    // caller.
    if (warningCount() == 0)
        return;
    // Level, Code, Message.
    for (const auto& aviso : query("SHOW WARNINGS").rows) {
        if (aviso.size() < 3)
            continue;
        const auto codigo = static_cast<unsigned>(aviso[1].toInt64());
        if (altersWrittenValue(codigo))
            throw ErroDoServidor(codigo, aviso[2].toText());
    }
}
