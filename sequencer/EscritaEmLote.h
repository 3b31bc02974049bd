#pragma once

#include "Connection.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class AutocommitOff;

// The fast mode's writes of several counters in one transaction: one locking read of their
// entries for each sequencer table, the REPLACEs in one packet, and one commit.
class TEscritaEmLote {
public:
    struct Escrita {
        // The sequencer table and the entry's nome_arquivo.
        std::string sequenciador;
        std::string nome;
        // What the entry held when the table's reading began, as a one-entry select gives it
        // ("\N" for a null); nothing without an entry.
        std::optional<std::string> antes;
        std::string replace;
    };

    // The connection that semAutocommit holds without autocommit.
    TEscritaEmLote(Connection& conexao, AutocommitOff& semAutocommit);

    // Writes the counters from the first up to the first whose entry moved since its reading,
    // and commits them: how many. Nothing is written, and nothing returned, when the batch meets
    // what only the writes one by one can answer for: a server error, an entry of several rows,
    // a REPLACE whose reply counts a warning.
    std::optional<std::size_t> Gravar(const std::vector<Escrita>& escritas);

private:
    // What each entry holds now, read for update; nothing when an entry has several rows.
    std::optional<std::vector<std::optional<std::string>>> LerParaGravar(const std::vector<Escrita>& escritas);

    Connection& conexao_;
    AutocommitOff& semAutocommit_;
};
