#include "EscritaEmLote.h"

#include "Erros.h"
#include "Transaction.h"

#include <algorithm>

TEscritaEmLote::TEscritaEmLote(Connection& conexao, AutocommitOff& semAutocommit)
    : conexao_(conexao)
    , semAutocommit_(semAutocommit)
{
}

std::optional<std::size_t> TEscritaEmLote::Gravar(const std::vector<Escrita>& escritas)
{
    try {
        // The checks and the writes as one unit: a till's increment waits for the commit.
        Transaction transacao(semAutocommit_);
        const auto atuais = LerParaGravar(escritas);
        if (!atuais)
            return std::nullopt;
        std::size_t iguais = 0;
        while (iguais < escritas.size() && (*atuais)[iguais] == escritas[iguais].antes)
            ++iguais;
        if (iguais == 0)
            return 0;
        std::vector<std::string> replaces;
        for (std::size_t i = 0; i < iguais; ++i)
            replaces.push_back(escritas[i].replace);
        // A warning may say that a value was fitted to its column; which one, only the REPLACE's
        // own SHOW WARNINGS tells, which a write alone asks.
        const std::vector<unsigned> avisos = conexao_.executeInOnePacket(replaces);
        if (std::any_of(avisos.begin(), avisos.end(), [](unsigned n) { return n > 0; }))
            return std::nullopt;
        transacao.commit();
        return iguais;
    } catch (const ErroGeral&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::optional<std::string>>> TEscritaEmLote::LerParaGravar(
    const std::vector<Escrita>& escritas)
{
    std::vector<std::optional<std::string>> atuais(escritas.size());
    std::vector<int> linhas(escritas.size(), 0);
    std::vector<std::string> sequenciadores;
    for (const Escrita& e : escritas) {
        if (std::find(sequenciadores.begin(), sequenciadores.end(), e.sequenciador) == sequenciadores.end())
            sequenciadores.push_back(e.sequenciador);
    }
    for (const std::string& sequenciador : sequenciadores) {
        // Each entry's part matches it as the check of a write alone does, by the server's comparison.
        std::string sql;
        for (std::size_t i = 0; i < escritas.size(); ++i) {
            if (escritas[i].sequenciador == sequenciador)
                sql += (sql.empty() ? "(select " : " union all (select ") + std::to_string(i) + ", sequencia from "
                    + sequenciador + " where nome_arquivo = \"" + escritas[i].nome + "\" for update)";
        }
        for (const auto& linha : conexao_.query(sql).rows) {
            const auto i = static_cast<std::size_t>(linha.at(0).toInt64());
            ++linhas.at(i);
            atuais[i] = linha.at(1).isNull() ? std::string("\\N") : linha.at(1).toText();
        }
    }
    // Which of several rows a select of one entry would give first is the server's to say.
    if (std::any_of(linhas.begin(), linhas.end(), [](int n) { return n > 1; }))
        return std::nullopt;
    return atuais;
}
