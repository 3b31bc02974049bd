#pragma once

class Connection;

// "SET SESSION autocommit = 0" for its lifetime: every statement then joins a transaction that
// the next commit or rollback ends (a Transaction, which only this guard gives), so a locking
// read needs no "start transaction" before it.
// restore() sends "SET SESSION autocommit = 1", which commits what is open. A guard that goes
// without it rolls back first; when the session cannot be set back, its link is dropped, so that
// nothing later runs in a transaction that nobody ends (the next use connects again).
class AutocommitOff {
public:
    explicit AutocommitOff(Connection& connection);
    ~AutocommitOff();
    AutocommitOff(const AutocommitOff&) = delete;
    AutocommitOff& operator=(const AutocommitOff&) = delete;

    void restore();

private:
    friend class Transaction;

    Connection& connection_;
    bool restored_ = false;
};
