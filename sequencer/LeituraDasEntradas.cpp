#include "LeituraDasEntradas.h"

#include "Catalogo.h"
#include "Erros.h"

#include <algorithm>

namespace {

constexpr const char* kSequenciadores[] = { "sequenciador", "sequenciador64" };

std::string_view semBrancosNoFim(std::string_view texto)
{
    while (!texto.empty() && texto.back() == ' ')
        texto.remove_suffix(1);
    return texto;
}

} // namespace

void TLeituraDasEntradas::Ler(Connection& conexao)
{
    tabelas_.clear();
    esquecidas_.clear();
    for (const char* tabela : kSequenciadores) {
        std::vector<Linha>& linhas = tabelas_[tabela];
        try {
            const ResultRows lidas
                = conexao.query(std::string("select nome_arquivo, sequencia from ") + tabela + " lock in share mode");
            for (const auto& linha : lidas.rows) {
                if (!linha.at(0).isNull())
                    linhas.push_back({ linha.at(0).toText(), linha.at(1).isNull() ? "\\N" : linha.at(1).toText() });
            }
        } catch (const ErroDoServidor& e) {
            // As for an entry read on its own: a missing table fails at its REPLACE, with the
            // server's own message.
            if (!e.TabelaInexistente())
                throw;
        }
    }
}

std::optional<std::optional<std::string>> TLeituraDasEntradas::Valor(
    const std::string& tabela, const std::string& nome) const
{
    const auto lida = tabelas_.find(tabela);
    if (lida == tabelas_.end()
        || std::find(esquecidas_.begin(), esquecidas_.end(), std::pair { tabela, nome }) != esquecidas_.end())
        return std::nullopt;
    // Rows that a case-blind, blank-padding collation would also match make the match uncertain:
    // only a single row spelt as the name, but for its case, is taken.
    const Linha* achada = nullptr;
    int parecidas = 0;
    for (const Linha& linha : lida->second) {
        if (!IguaisSemCaixa(semBrancosNoFim(linha.nome), semBrancosNoFim(nome)))
            continue;
        ++parecidas;
        if (IguaisSemCaixa(linha.nome, nome))
            achada = &linha;
    }
    if (parecidas == 0)
        return std::optional<std::string> {};
    if (parecidas > 1 || achada == nullptr)
        return std::nullopt;
    return std::optional<std::string> { achada->sequencia };
}

void TLeituraDasEntradas::Esquecer(const std::string& tabela, const std::string& nome)
{
    esquecidas_.emplace_back(tabela, nome);
}
