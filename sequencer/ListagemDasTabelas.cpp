/*
 * Lists the tables once, at construction, and answers from that copy, so tables created afterwards
 * go unseen. Existe matches a pattern and may answer that it cannot tell; Presente wants the exact
 * name.
 */
#include "ListagemDasTabelas.h"

#include <algorithm>
#include <cctype>

namespace {

bool ascii(std::string_view texto)
{
    return std::all_of(texto.begin(), texto.end(), [](unsigned char c) { return c < 0x80; });
}

// LIKE without escapes: `%` any run of characters, `_` any one.
bool casa(std::string_view nome, std::string_view padrao, bool semCaixa)
{
    const auto igual = [semCaixa](unsigned char a, unsigned char b) {
        return semCaixa ? std::tolower(a) == std::tolower(b) : a == b;
    };
    std::size_t n = 0;
    std::size_t p = 0;
    // The last % seen, and where its run ends: on a mismatch the run grows by one and matching
    // resumes after the %. With "seq%64" and "seq6464" the run grows from empty to "64" before the
    // rest fits.
    std::size_t estrela = std::string_view::npos;
    std::size_t volta = 0;
    while (n < nome.size()) {
        if (p < padrao.size() && padrao[p] == '%') {
            estrela = p++;
            volta = n;
        } else if (p < padrao.size() && (padrao[p] == '_' || igual(padrao[p], nome[n]))) {
            ++p;
            ++n;
        } else if (estrela != std::string_view::npos) {
            p = estrela + 1;
            n = ++volta;
        } else {
            return false;
        }
    }
    while (p < padrao.size() && padrao[p] == '%')
        ++p;
    return p == padrao.size();
}

} // namespace

TListagemDasTabelas::TListagemDasTabelas(Connection& conexao)
{
    for (const auto& linha : conexao.query("show full tables").rows)
        tabelas_.emplace_back(linha.at(0).toText(), linha.at(1).toText());
}

TListagemDasTabelas::Resposta TListagemDasTabelas::Existe(std::string_view padrao) const
{
    if (padrao.find('\\') != std::string_view::npos || !ascii(padrao))
        return Resposta::Incerta;
    bool incerta = false;
    for (const auto& [nome, tipo] : tabelas_) {
        if (!ascii(nome)) {
            incerta = true;
            continue;
        }
        if (casa(nome, padrao, false))
            return Resposta::Sim;
        // A match only in another case leaves the answer open, but a later exact-case match still
        // gives Sim.
        incerta = incerta || casa(nome, padrao, true);
    }
    return incerta ? Resposta::Incerta : Resposta::Nao;
}

bool TListagemDasTabelas::Presente(std::string_view nome) const
{
    // A view fails this test, though Existe can answer Sim for its name.
    return std::any_of(tabelas_.begin(), tabelas_.end(),
        [&](const auto& tabela) { return tabela.first == nome && tabela.second == "BASE TABLE"; });
}
