#pragma once

#include <string>
#include <vector>

// The tables the program reads and writes, as a store's database has them: each test builds its
// fixture from these, so that a change of the store's layout is made once.

inline constexpr const char* kCriaFilial = "create table filial (filial_id int primary key, nome varchar(60))";
inline constexpr const char* kCriaSequenciador
    = "create table sequenciador (nome_arquivo varchar(60) primary key, sequencia varchar(30))";
inline constexpr const char* kCriaSequenciador64
    = "create table sequenciador64 (nome_arquivo varchar(60) primary key, sequencia varchar(30))";
inline constexpr const char* kCriaNlanc = "create table nlanc (nlanc_id bigint not null primary key)";
inline constexpr const char* kCriaMovment = "create table movment (numlanc bigint, filial_id int)";

// Both sequencers, empty.
inline const std::vector<std::string> kSequenciadores = { kCriaSequenciador, kCriaSequenciador64 };

// Both sequencers with a counter column of another type, for what a store's varchar(30) hides.
inline std::vector<std::string> SequenciadoresCom(const std::string& tipoDaSequencia)
{
    std::vector<std::string> saida;
    for (const char* tabela : { "sequenciador", "sequenciador64" })
        saida.push_back(std::string("create table ") + tabela + " (nome_arquivo varchar(60) primary key, sequencia "
            + tipoDaSequencia + ")");
    return saida;
}

// What a window needs to start: two branches and both sequencers, empty.
inline const std::vector<std::string> kTabelasBase = {
    kCriaFilial,
    "insert into filial values (1, 'Drogaria São João'), (2, 'Filial Dois')",
    kCriaSequenciador,
    kCriaSequenciador64,
};

// A select of the numbers 1 to n in a column seq, for fillers, on every server kind (MariaDB's
// seq_1_to_n tables are its own): digit tables joined, one per decimal place.
inline std::string NumerosAte(long n)
{
    const std::string digitos = "(select 0 d union all select 1 union all select 2 union all select 3 union all select 4"
                                " union all select 5 union all select 6 union all select 7 union all select 8"
                                " union all select 9)";
    std::string soma;
    std::string de;
    long casa = 1;
    for (int i = 0; casa < n; ++i, casa *= 10) {
        const std::string nome = "d" + std::to_string(i);
        soma += (i == 0 ? "" : " + ") + nome + ".d * " + std::to_string(casa);
        de += (i == 0 ? "" : ", ") + digitos + " " + nome;
    }
    if (soma.empty())
        return "select 1 as seq from (select 1) um where " + std::to_string(n) + " >= 1";
    return "select " + soma + " + 1 as seq from " + de + " where " + soma + " < " + std::to_string(n);
}
