#include "Transaction.h"

#include "AutocommitOff.h"
#include "Connection.h"
#include "Erros.h"

#include <utility>

namespace {

void rollBack(Connection& connection)
{
    try {
        connection.execute("rollback");
    } catch (const std::exception&) {
        connection.cancel();
        throw;
    }
}

} // namespace

Transaction::Transaction(AutocommitOff& session)
    : connection_(&session.connection_)
{
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr))
{
}

Transaction::~Transaction()
{
    if (connection_ == nullptr)
        return;
    try {
        rollBack(*connection_);
    } catch (const std::exception&) {
        // The link is dropped: the next statement tells of it.
    }
}

void Transaction::commit()
{
    open().execute("commit");
    connection_ = nullptr;
}

void Transaction::rollback()
{
    Connection& connection = open();
    connection_ = nullptr;
    rollBack(connection);
}

Connection& Transaction::open() const
{
    if (connection_ == nullptr)
        throw ErroGeral("The transaction has ended");
    return *connection_;
}
