#pragma once

#include "Connection.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The database's tables in one statement, "show full tables", and what each
// `show tables like "..."` of the run would have found, told from that listing.
class TListagemDasTabelas {
public:
    enum class Resposta { Sim, Nao, Incerta };

    explicit TListagemDasTabelas(Connection& conexao);

    // Whether `show tables like "padrao"` finds a table. `_` and `%` are wildcards; the server
    // compares names with regard to case or without, as its lower_case_table_names says, and
    // a name that is not ASCII is compared by its own collation: Sim and Nao are the answers that
    // every such rule gives, Incerta the rest.
    Resposta Existe(std::string_view padrao) const;

    // A base table listed under this very name (not a view, nor a name of other case).
    bool Presente(std::string_view nome) const;

private:
    // Name and Table_type.
    std::vector<std::pair<std::string, std::string>> tabelas_;
};
