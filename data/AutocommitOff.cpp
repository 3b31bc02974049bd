/*
 * Switches a session's autocommit off for a scope and back on through restore() or a destructor
 * that lets no SQL failure escape.
 */
#include "AutocommitOff.h"

#include "Connection.h"

AutocommitOff::AutocommitOff(Connection& connection)
    : connection_(connection)
{
    connection_.execute("SET SESSION autocommit = 0");
}

AutocommitOff::~AutocommitOff()
{
    if (restored_)
        return;
    try {
        // Setting autocommit back commits: whatever is still open goes first.
        connection_.execute("rollback");
        connection_.execute("SET SESSION autocommit = 1");
    } catch (const std::exception&) {
        connection_.cancel();
    }
}

void AutocommitOff::restore()
{
    connection_.execute("SET SESSION autocommit = 1");
    // Reached only when the statement succeeded; after a throw the destructor still rolls back.
    restored_ = true;
}
