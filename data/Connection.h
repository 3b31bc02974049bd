#pragma once

#include "Value.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ConnectionSettings {
    std::string host;
    std::string database;
    std::string user;
    std::string password;
    unsigned port = 3306;
    // See Configuracao: required and verified, or neither (see Connection::open for the one
    // login made again over TLS).
    bool requireTls = false;
    std::string tlsCa = {};
};

// The client library's own handle; only Connection.cpp sees its definition.
struct st_mysql;

// What the server says of a result column; enough to check a field's type.
struct Column {
    enum class Kind { Integer, Text, Other };

    std::string name;
    Kind kind = Kind::Other;
    // An integer column that a 32-bit signed field can hold whole.
    bool fitsInt32 = false;
    unsigned long widthInCharacters = 0;
    bool binary = false;
    // As the server names it: "int unsigned", "varchar(35)", "decimal".
    std::string typeName;
};

struct ResultRows {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
};

// One MariaDB connection over TCP, utf8mb4, never reconnecting by itself.
// Every failure raises ErroDoServidor with the client's or server's number and message.
class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // prazoDeResposta, when not 0, bounds the connect and every read and write, in seconds:
    // for a short-lived link that must not wait on a server that does not answer.
    void open(const ConnectionSettings& settings, unsigned prazoDeResposta = 0);
    void close();
    bool isOpen() const { return handle_ != nullptr; }

    // True when the connection is open, has not reported a lost link, and answers a ping
    // within a few seconds.
    bool isAlive();

    // A statement that may return rows; without a result set it gives no columns.
    ResultRows query(const std::string& sql);
    // The same through a prepared statement, with values bound to its '?' markers as text or NULL.
    ResultRows query(const std::string& sql, const std::vector<Value>& parametros);
    // Rows affected.
    std::uint64_t execute(const std::string& sql);
    // Statements that return no rows, sent together in one packet (one round trip), the session
    // taking several statements a packet only meanwhile. The warnings each one's reply counted,
    // in order. The first that fails raises, and the server runs none after it. When the session
    // cannot be set back to one statement a packet, its link is dropped.
    std::vector<unsigned> executeInOnePacket(const std::vector<std::string>& statements);

    // The warnings the last statement's reply counted.
    unsigned warningCount() const;

    // After a statement that writes: raises ErroDoServidor with the server's warning when one
    // says that a value written was changed to fit the column (out of range, cut short, not a
    // number, a NULL made a default). The server is asked (SHOW WARNINGS) only when the
    // statement's reply counted warnings. A default taken by a column not written is no change.
    void failIfValueAltered();

    // From another thread: drops the link, so that the statement in progress fails at once
    // with a lost connection. For a server that cannot be reached to cancel it.
    void cancel();

    // As the server named itself at the handshake: MariaDB and MySQL name some variables apart.
    bool serverIsMariaDB() const;
    // Its version as the handshake gave it: 50723 for 5.7.23.
    unsigned long serverVersion() const;

    // The server's id of this session; 0 when closed. Safe to read from another thread.
    unsigned long threadId() const { return threadId_.load(); }

private:
    struct HandleCloser {
        void operator()(st_mysql* m) const;
    };

    st_mysql* requireOpen() const;
    [[noreturn]] void fail();
    std::string ansiQuotesNotice();
    void sendQuery(const std::string& sql);
    void discardPendingResults();
    // False when the session could not be set back, and its link was dropped.
    bool oneStatementAPacket();
    std::unique_ptr<st_mysql, HandleCloser> handle_;
    // cancel() may come from another thread while open() or close() replaces the handle.
    std::mutex handleMutex_;
    std::atomic<unsigned long> threadId_{0};
    bool linkLost_ = false;
};
