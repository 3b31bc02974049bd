#pragma once

#include "UDM.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A column as `show fields` lists it: its Field, Type and Key.
struct CampoDaTabela {
    std::string nome;
    std::string tipo;
    std::string chave;
};

// Whether the last key's statement of table T, with these columns, keeps only the branch's rows:
// T has a filial_id column, and is not paf_req25_r07.
bool FiltraPelaFilial(std::string_view T, const std::vector<CampoDaTabela>& campos);

// The statement of a table's last key.
struct ConsultaDaUltimaChave {
    std::string sql;
    // For a text key, sent in its place when its reply counted a warning: the same without keys
    // of more than 65 digits. Empty for other keys.
    std::string semChavesLongas;
};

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

    // The statement UltimoCodigo sends for table T (paf_req25_r06 already read as its ex table),
    // from T's columns in their order and whether it filters by filial_id.
    ConsultaDaUltimaChave Consulta(
        const std::string& T, const std::vector<CampoDaTabela>& campos, bool filtraPelaFilial) const;

    // Opt-in: where the key is an integer column that leads an index of its own (the only column
    // of the primary key, or a table's first column with a plain or unique index on it), the
    // same value is read through that index (the greatest matching key first) instead of max()
    // over every match. Off, the statements are those above, exactly.
    void UsarModoRapido(bool rapido) { rapido_ = rapido; }

    bool ModoRapido() const { return rapido_; }

private:
    std::vector<CampoDaTabela> Campos(const std::string& Tabela);

    TDM& dm_;
    std::int32_t filial_;
    bool rapido_ = false;
};
