#include "Transaction.h"

#include "Connection.h"

Transaction::Transaction(Connection& connection)
    : connection_(connection)
{
    connection_.execute("start transaction");
}

Transaction::~Transaction()
{
    if (committed_)
        return;
    try {
        connection_.execute("rollback");
    } catch (const std::exception&) {
        // A lost session's transaction is rolled back by the server.
    }
}

void Transaction::commit()
{
    connection_.execute("commit");
    committed_ = true;
}
