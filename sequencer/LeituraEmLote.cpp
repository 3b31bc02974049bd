#include "LeituraEmLote.h"

#include "Catalogo.h"
#include "Erros.h"

#include <algorithm>
#include <tuple>

namespace {

using Situacao = TLeituraEmLote::Tabela::Situacao;

bool ehPaf(std::size_t i)
{
    const NomeDoCatalogo nome = NomeNaOrdem(i);
    return !nome.em64 && TabelaPaf(nome.nome);
}

} // namespace

TLeituraEmLote::TLeituraEmLote(Connection& conexao, const TUltimaChave& ultimaChave)
    : conexao_(conexao)
    , ultimaChave_(ultimaChave)
    , tabelas_(kTotalDeTabelas)
{
}

std::vector<TLeituraEmLote::Tabela> TLeituraEmLote::Ler()
{
    try {
        listagem_.emplace(conexao_);
    } catch (const ErroGeral&) {
        return tabelas_;
    }
    // A table found only under another name (through the wildcard, or in another case) is read
    // by its catalogue name, which may fail or find another table: its own statements tell.
    std::vector<std::size_t> candidatas;
    for (std::size_t i = 0; i < tabelas_.size(); ++i) {
        const std::string nome(NomeNaOrdem(i).nome);
        const auto existe = listagem_->Existe(nome);
        if (existe == TListagemDasTabelas::Resposta::Nao)
            tabelas_[i].situacao = Situacao::NaoEncontrada;
        else if (existe == TListagemDasTabelas::Resposta::Sim && listagem_->Presente(TabelaEfetiva(nome)))
            candidatas.push_back(i);
    }
    LerCampos(candidatas);
    LerUltimasChaves(std::move(candidatas));
    return tabelas_;
}

void TLeituraEmLote::LerCampos(const std::vector<std::size_t>& candidatas)
{
    if (candidatas.empty())
        return;
    std::string nomes;
    for (std::size_t i : candidatas)
        nomes += (nomes.empty() ? "\"" : ", \"") + TabelaEfetiva(NomeNaOrdem(i).nome) + "\"";
    ResultRows linhas;
    try {
        linhas = conexao_.query("select table_name, column_name, column_type, column_key, ordinal_position"
                                " from information_schema.columns where table_schema = database() and table_name in ("
            + nomes + ")");
    } catch (const ErroGeral&) {
        return;
    }
    // The server may compare the names without regard to case: each table takes its own name's rows.
    std::vector<std::tuple<std::string, std::int64_t, CampoDaTabela>> lidos;
    for (const auto& linha : linhas.rows)
        lidos.emplace_back(linha.at(0).toText(), linha.at(4).toInt64(),
            CampoDaTabela { linha.at(1).toText(), linha.at(2).toText(), linha.at(3).toText() });
    std::sort(lidos.begin(), lidos.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    for (auto& [tabela, posicao, campo] : lidos)
        campos_[tabela].push_back(std::move(campo));
}

std::string TLeituraEmLote::PerguntaPaf(std::vector<std::size_t>& candidatas)
{
    if (std::none_of(candidatas.begin(), candidatas.end(), ehPaf))
        return {};
    // As UsaSequenciador64 asks it: a sequencer of that pattern, then its PAF rows.
    switch (listagem_->Existe("seq%64")) {
    case TListagemDasTabelas::Resposta::Nao:
        pafEm64_ = false;
        return {};
    case TListagemDasTabelas::Resposta::Sim:
        if (listagem_->Presente("sequenciador64"))
            return "exists(select * from sequenciador64 where nome_arquivo like \"paf_req25_r%\")";
        break;
    case TListagemDasTabelas::Resposta::Incerta:
        break;
    }
    candidatas.erase(std::remove_if(candidatas.begin(), candidatas.end(), ehPaf), candidatas.end());
    return {};
}

void TLeituraEmLote::LerUltimasChaves(std::vector<std::size_t> candidatas)
{
    const std::string perguntaPaf = PerguntaPaf(candidatas);
    // One statement: each table's own statement as a subquery, whose value is the same.
    std::vector<std::size_t> lidas;
    std::vector<bool> chaveTexto;
    std::string sql;
    for (std::size_t i : candidatas) {
        const std::string T = TabelaEfetiva(NomeNaOrdem(i).nome);
        const auto campos = campos_.find(T);
        if (campos == campos_.end())
            continue;
        const auto& colunas = campos->second;
        const ConsultaDaUltimaChave consulta = ultimaChave_.Consulta(T, colunas, FiltraPelaFilial(T, colunas));
        sql += (sql.empty() ? "select (" : ", (") + consulta.sql + ")";
        lidas.push_back(i);
        chaveTexto.push_back(!consulta.semChavesLongas.empty());
    }
    if (!perguntaPaf.empty())
        sql += (sql.empty() ? "select " : ", ") + perguntaPaf;
    if (sql.empty())
        return;
    ResultRows resposta;
    try {
        resposta = conexao_.query(sql);
    } catch (const ErroGeral&) {
        return;
    }
    if (resposta.rows.size() != 1)
        return;
    const std::vector<Value>& valores = resposta.rows.front();
    // Which text key's cast warned is not told apart: those tables are read on their own, and
    // asked again there as their reply says.
    const bool avisou = conexao_.warningCount() > 0;
    for (std::size_t j = 0; j < lidas.size(); ++j) {
        if (chaveTexto[j] && avisou)
            continue;
        const Value& valor = valores.at(j);
        try {
            tabelas_[lidas[j]] = { Situacao::Lida, valor.isNull() ? 0 : valor.toInt64() };
        } catch (const ErroConversao&) {
            // Its own statements raise the conversion error, at its turn in the run.
        }
    }
    if (!perguntaPaf.empty())
        pafEm64_ = valores.at(lidas.size()).toInt64() != 0;
}
