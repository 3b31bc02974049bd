#include "Transaction.h"

#include "Connection.h"

Transaction::Transaction(Connection& connection)
    : connection_(connection)
{
}

Transaction::~Transaction()
{
    if (committed_)
        return;
    try {
        connection_.execute("rollback");
    } catch (const std::exception&) {
        // A lost session's transaction is rolled back by the server; a live one's is rolled back
        // again by the AutocommitOff that it runs under.
    }
}

void Transaction::commit()
{
    connection_.execute("commit");
    committed_ = true;
}
