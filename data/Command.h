#pragma once

#include "Connection.h"

#include <cstdint>
#include <string>

// A statement without a result, run on a connection.
class Command {
public:
    explicit Command(Connection& conexao) : conexao_(conexao) {}

    void setSQL(std::string sql) { sql_ = std::move(sql); }
    // Rows affected.
    std::uint64_t execute() { return conexao_.execute(sql_); }

private:
    Connection& conexao_;
    std::string sql_;
};
