#pragma once

#include <string>

class Connection;

// "lock tables <table> write" for its lifetime, then "unlock tables" (a lost session has
// dropped its locks on the server already). The table name goes in as it is given.
class TableWriteLock {
public:
    TableWriteLock(Connection& connection, const std::string& table);
    ~TableWriteLock();
    TableWriteLock(const TableWriteLock&) = delete;
    TableWriteLock& operator=(const TableWriteLock&) = delete;

private:
    Connection& connection_;
};
