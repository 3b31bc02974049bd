#include "TableWriteLock.h"

#include "Connection.h"

TableWriteLock::TableWriteLock(Connection& connection, const std::string& table)
    : connection_(connection)
{
    connection_.execute("lock tables " + table + " write");
}

TableWriteLock::~TableWriteLock()
{
    try {
        connection_.execute("unlock tables");
    } catch (const std::exception&) {
        // A lost session has dropped its locks on the server already.
    }
}
