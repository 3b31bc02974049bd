#pragma once

class Connection;

// The transaction that a session without autocommit (AutocommitOff) is in, begun by its first
// statement: "commit" by commit(), else "rollback" when it goes (a lost session's transaction is
// rolled back by the server).
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& connection_;
    bool committed_ = false;
};
