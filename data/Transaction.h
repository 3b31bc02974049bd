#pragma once

class AutocommitOff;
class Connection;

// The transaction that a session without autocommit is in, begun by the first statement since
// the last one ended (the program sends no "start transaction"): only an AutocommitOff gives
// one. commit() sends "commit", rollback() "rollback"; one that goes without either, a failed
// commit's included, is rolled back. A move hands it on: only its last holder ends it.
//
// A rollback that fails would leave the transaction open on a session that goes on, where a
// later commit would keep its writes (a failed batch is followed by writes one by one), so the
// link is dropped then: the server rolls back the transaction of a session that ends, and the
// next statement fails with the lost link. rollback() raises the failure too; the destructor
// cannot, and leaves it to that next statement.
class Transaction {
public:
    explicit Transaction(AutocommitOff& session);
    Transaction(Transaction&& other) noexcept;
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Assigning over a transaction would have to end it first: a new guard says so better.
    Transaction& operator=(Transaction&&) = delete;

    void commit();
    void rollback();

private:
    Connection& open() const;

    // Null once ended or handed on.
    Connection* connection_;
};
