#include "UltimaChave.h"

#include "Catalogo.h"
#include "Erros.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <regex>

namespace {

constexpr const char* kQuebra = "\r\n";

// char, varchar and the text types: their max() is taken in text order.
bool tipoTexto(std::string tipo)
{
    std::transform(tipo.begin(), tipo.end(), tipo.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto comeca = [&](std::string_view p) { return tipo.rfind(p, 0) == 0; };
    return comeca("char") || comeca("varchar") || comeca("text") || comeca("tinytext") || comeca("mediumtext")
        || comeca("longtext");
}

// The integer types, without zerofill (whose text form has leading zeros).
bool tipoInteiro(const std::string& tipo)
{
    static const std::regex inteiro(
        R"(^(tinyint|smallint|mediumint|int|bigint)(\([0-9]+\))?( unsigned)?$)", std::regex::icase);
    return std::regex_match(tipo, inteiro);
}

struct Chave {
    std::string campo;
    std::string tipo;
    bool lideraUmIndice = false; // an index reads it in order: it leads one of its own
};

// The first primary key column, or without one the first column.
Chave ChaveDosCampos(const std::vector<CampoDaTabela>& campos)
{
    const auto daPrimaria = [](const CampoDaTabela& c) { return c.chave == "PRI"; };
    const auto primaria = std::find_if(campos.begin(), campos.end(), daPrimaria);
    if (primaria != campos.end()) {
        // A composite key's first column by position need not lead its index.
        return { primaria->nome, primaria->tipo, std::count_if(campos.begin(), campos.end(), daPrimaria) == 1 };
    }
    if (campos.empty())
        return {};
    // Without a primary key the first column is the key; MUL or UNI: it leads an index.
    const CampoDaTabela& primeira = campos.front();
    return { primeira.nome, primeira.tipo, primeira.chave == "MUL" || primeira.chave == "UNI" };
}

} // namespace

TUltimaChave::TUltimaChave(TDM& dm, std::int32_t filial)
    : dm_(dm)
    , filial_(filial)
{
}

std::string TUltimaChave::SufixoFilial() const
{
    const std::string digitos = std::to_string(std::llabs(static_cast<long long>(filial_)));
    const std::string sufixo = std::string(digitos.size() < 3 ? 3 - digitos.size() : 0, '0') + digitos;
    return filial_ < 0 ? "-" + sufixo : sufixo;
}

bool TUltimaChave::TabelaExiste(const std::string& Tabela)
{
    return !dm_.RetornaValor("show tables like \"" + Tabela + "\"", Value(""), true).toText().empty();
}

std::vector<CampoDaTabela> TUltimaChave::Campos(const std::string& Tabela)
{
    auto consulta = dm_.AbreConsulta("show fields from " + Tabela, true, false);
    std::vector<CampoDaTabela> campos;
    for (consulta->first(); !consulta->eof(); consulta->next())
        campos.push_back({ consulta->field("field").toText(), consulta->field("type").toText(),
            consulta->field("key").toText() });
    return campos;
}

std::string TUltimaChave::CampoChave(const std::string& Tabela)
{
    return ChaveDosCampos(Campos(Tabela)).campo;
}

bool TUltimaChave::TemFilialId(const std::string& Tabela)
{
    if (IguaisSemCaixa(Tabela, "paf_req25_r07"))
        return false;
    return FiltraPelaFilial(Tabela, Campos(Tabela));
}

bool FiltraPelaFilial(std::string_view T, const std::vector<CampoDaTabela>& campos)
{
    return !IguaisSemCaixa(T, "paf_req25_r07")
        && std::any_of(campos.begin(), campos.end(), [](const CampoDaTabela& c) { return c.nome == "filial_id"; });
}

std::int64_t TUltimaChave::UltimoCodigo(const std::string& Tabela)
{
    const std::string T = TabelaEfetiva(Tabela);
    const std::vector<CampoDaTabela> campos = Campos(T);
    const ConsultaDaUltimaChave consulta = Consulta(T, campos, TemFilialId(T));
    Value ultima = dm_.RetornaValor(consulta.sql, Value(std::int32_t { 0 }), true);
    // A key of more than 65 digits (leading zeros aside) is clamped to 65 nines by the cast, with
    // a warning, and would win: such a key, which no counter can reach, takes no part, as keys
    // that are not whole numbers take none. Asked again only when the reply counted a warning,
    // so that every other table's statement stays the one above.
    if (!consulta.semChavesLongas.empty() && dm_.Conexao.warningCount() > 0)
        ultima = dm_.RetornaValor(consulta.semChavesLongas, Value(std::int32_t { 0 }), true);
    return ultima.toInt64();
}

ConsultaDaUltimaChave TUltimaChave::Consulta(
    const std::string& T, const std::vector<CampoDaTabela>& campos, bool filtraPelaFilial) const
{
    const std::string sufixo = SufixoFilial();
    const Chave chave = ChaveDosCampos(campos);
    const std::string& K = chave.campo;
    const bool chaveTexto = tipoTexto(chave.tipo);
    // max() over the matches and the first match in descending order are the same key: on an
    // integer column both orders are numeric, NULL never matches the like, and the text of an
    // integer has no leading zeros, so the stripped text and its errors are the same too. Only
    // the index makes it faster.
    const bool pelaChave = rapido_ && chave.lideraUmIndice && tipoInteiro(chave.tipo);

    // On text keys max() is text order (99001 above 100001, 0005001 above 100001): the greatest
    // whole number comes first instead, and keys that are not whole numbers take no part.
    std::string sql = chaveTexto || pelaChave ? "select SUBSTRING(" + K + ", 1, LENGTH(" + K + ")-3) "
                                              : "select SUBSTRING(max(" + K + "), 1, LENGTH(max(" + K + "))-3) ";
    sql += kQuebra;
    sql += "from " + T;
    sql += kQuebra;
    sql += "where " + K + " like \"%" + sufixo + "\"";
    if (filtraPelaFilial) {
        sql += kQuebra;
        sql += "and filial_id = " + std::to_string(filial_);
    }
    ConsultaDaUltimaChave consulta;
    if (chaveTexto) {
        const std::string ordem = std::string(kQuebra) + "order by cast(" + K + " as decimal(65)) desc limit 1";
        consulta.sql = sql + kQuebra + "and " + K + " regexp \"^[-+]?[0-9]+$\"" + ordem;
        consulta.semChavesLongas = sql + kQuebra + "and " + K + " regexp \"^[-+]?0*[0-9]{1,65}$\"" + ordem;
    } else if (pelaChave) {
        consulta.sql = sql + kQuebra + "order by " + K + " desc limit 1";
    } else {
        consulta.sql = sql;
    }
    return consulta;
}
