#pragma once

#include "Connection.h"

#include <string>
#include <vector>

// Each row's values as text, NULL for a null, joined by the separator: rows that tests compare
// before and after a run, or with another database's.
inline std::vector<std::string> LinhasComoTexto(const ResultRows& resultado, const std::string& separador = " ")
{
    std::vector<std::string> saida;
    for (const auto& linha : resultado.rows) {
        std::string texto;
        for (std::size_t i = 0; i < linha.size(); ++i)
            texto += (i == 0 ? "" : separador) + (linha[i].isNull() ? std::string("NULL") : linha[i].toText());
        saida.push_back(texto);
    }
    return saida;
}

// Every row of the named tables, in key order, as "table: value value…", to tell whether anything
// changed.
template <typename Sessao> // Connection or BancoDeTeste
std::vector<std::string> Conteudo(Sessao& sessao, const std::vector<std::string>& tabelas)
{
    std::vector<std::string> saida;
    for (const auto& tabela : tabelas) {
        for (const auto& texto : LinhasComoTexto(sessao.query("select * from " + tabela + " order by 1")))
            saida.push_back(tabela + ": " + texto);
    }
    return saida;
}
