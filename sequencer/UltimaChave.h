#pragma once

#include "UDM.h"

#include <cstdint>
#include <string>

// The last sequence number that one branch used in a table: its greatest key that
// ends in the branch code, with the code stripped.
class TUltimaChave {
public:
    TUltimaChave(TDM& dm, std::int32_t filial);

    bool TabelaExiste(const std::string& Tabela);
    std::string CampoChave(const std::string& Tabela);
    bool TemFilialId(const std::string& Tabela);
    std::int64_t UltimoCodigo(const std::string& Tabela);

    // The branch number written with at least three digits.
    std::string SufixoFilial() const;

    // Opt-in: where the key is an integer column that leads an index of its own (the only column
    // of the primary key, or a table's first column with a plain or unique index on it), the
    // same value is read through that index (the greatest matching key first) instead of max()
    // over every match. Off, the statements are those above, exactly.
    void UsarModoRapido(bool rapido) { rapido_ = rapido; }

private:
    struct Chave {
        std::string campo;
        std::string tipo;
        bool lideraUmIndice = false; // an index reads it in order: it leads one of its own
    };
    Chave ColunaChave(const std::string& Tabela);

    TDM& dm_;
    std::int32_t filial_;
    bool rapido_ = false;
};
