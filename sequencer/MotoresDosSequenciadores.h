#pragma once

#include "Connection.h"

#include <map>
#include <optional>
#include <string>

// Whether a sequencer table's writes can be rolled back, as the server says of its engine: a
// MyISAM table keeps a write whatever the transaction it was sent in does next. Read once, in one
// statement, when first asked.
class TMotoresDosSequenciadores {
public:
    explicit TMotoresDosSequenciadores(Connection& conexao) : conexao_(conexao) {}

    // A table that the server does not list with a transactional engine (not listed at all, say)
    // is taken as one that keeps its writes.
    bool DesfazEscritas(const std::string& sequenciador);
    // Its engine as the server names it ("MyISAM"), or "?" when the server lists none.
    std::string Motor(const std::string& sequenciador);

private:
    struct MotorLido {
        std::string nome;
        bool transacional = false;
    };
    const MotorLido* Do(const std::string& sequenciador);

    Connection& conexao_;
    // By the table's name in lower case.
    std::optional<std::map<std::string, MotorLido>> motores_;
};
