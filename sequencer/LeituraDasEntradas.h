#pragma once

#include "Connection.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// What every entry of both sequencer tables held before the tables' readings, in one read of
// each table: the check before a counter's write then costs no statement of its own. The read
// is matched to a name as the server's `nome_arquivo = "..."` would match it only where that is
// certain; elsewhere the entry is unknown here, and read on its own.
class TLeituraDasEntradas {
public:
    // "select nome_arquivo, sequencia from <table> lock in share mode" for each table; one that
    // does not exist holds no entry.
    void Ler(Connection& conexao);

    // For the entry nome of tabela: its sequencia as a one-entry select gives it ("\N" for a
    // null), an empty optional for an entry not there, nothing when it is unknown.
    std::optional<std::optional<std::string>> Valor(const std::string& tabela, const std::string& nome) const;

    // The entry was written: what it holds now is no longer what was read.
    void Esquecer(const std::string& tabela, const std::string& nome);

private:
    struct Linha {
        std::string nome;
        std::string sequencia;
    };
    // Each table's rows, in the server's order; a table absent here was not read.
    std::map<std::string, std::vector<Linha>> tabelas_;
    std::vector<std::pair<std::string, std::string>> esquecidas_;
};
