#include "AjusteNlanc.h"

#include "Erros.h"

namespace {

std::string comCrase(const std::string& nome)
{
    std::string saida = "`";
    for (char c : nome) {
        if (c == '`')
            saida += '`';
        saida += c;
    }
    return saida + "`";
}

} // namespace

TAjusteNlanc::TAjusteNlanc(TDM& dm, std::int32_t filial)
    : dm_(dm)
    , filial_(filial)
{
}

void TAjusteNlanc::Executar()
{
    const std::string S = "select max(numlanc) from movment where filial_id = (" + std::to_string(filial_) + ")";
    const std::int64_t M = dm_.RetornaValor(S, Value(std::int32_t { 0 }), true).toInt64();
    // Kept so that a failed replace does not leave the counter table empty.
    auto antigas = dm_.AbreConsulta("select * from nlanc", true, false);
    dm_.ExecutaSQL("truncate table nlanc", true);
    try {
        dm_.ExecutaSQL("replace into nlanc(nlanc_id) values(" + std::to_string(M) + ")", true);
    } catch (const ErroGeral& e) {
        Restaurar(*antigas, e.what());
    }
}

void TAjusteNlanc::Restaurar(DataSet& antigas, const std::string& erro)
{
    const auto& colunas = antigas.columns();
    std::string nomes;
    std::string marcadores;
    for (const Column& c : colunas) {
        nomes += (nomes.empty() ? "" : ", ") + comCrase(c.nome);
        marcadores += marcadores.empty() ? "?" : ", ?";
    }
    const std::string insercao = "insert into nlanc (" + nomes + ") values (" + marcadores + ")";

    std::vector<std::vector<Value>> linhas;
    std::string anterior;
    for (antigas.first(); !antigas.eof(); antigas.next()) {
        std::vector<Value> valores;
        for (const Column& c : colunas)
            valores.push_back(antigas.field(c.nome));
        anterior += (anterior.empty() ? "" : ", ") + antigas.field("nlanc_id").toText();
        linhas.push_back(std::move(valores));
    }
    try {
        for (const auto& valores : linhas)
            dm_.Conexao.query(insercao, valores);
    } catch (const std::exception& falha) {
        throw ErroGeral(erro + "\nA tabela nlanc ficou vazia e não pôde ser restaurada (" + falha.what()
            + ").\nValor anterior de nlanc_id: " + anterior);
    }
    throw ErroGeral(erro);
}
