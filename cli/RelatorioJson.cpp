/*
 * Turns a run's summary into JSON text in two layouts. The function relatorio builds one ordered
 * object from ResumoDaAtualizacao and FimDoRelatorio, and the order of its assignments is the
 * order of the keys in the output. RelatorioJson then lays it out over several lines and
 * RelatorioJsonEmUmaLinha on a single one, both writing their values through emUmaLinha and
 * escrito. A value that is absent or does not apply comes out as null with its key still there, so
 * a script can count on the keys.
 */
#include "RelatorioJson.h"

#include "RegistroDaAtualizacao.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// Keys in the order docs/console.md gives them.
using Json = nlohmann::ordered_json;

Json textoOuNulo(const std::optional<std::string>& s)
{
    return s ? Json(*s) : Json(nullptr);
}

Json erroOuNulo(const std::string& erro)
{
    // An empty message means no error and is written as null, so a script tests for null and not
    // for "".
    return erro.empty() ? Json(nullptr) : Json(erro);
}

const char* situacao(ContadorDaTabela::Situacao s)
{
    switch (s) {
    case ContadorDaTabela::Situacao::Gravado: return "gravada";
    case ContadorDaTabela::Situacao::Previsto: return "prevista";
    case ContadorDaTabela::Situacao::NaoEncontrada: return "nao_encontrada";
    case ContadorDaTabela::Situacao::Falhou: return "erro";
    case ContadorDaTabela::Situacao::Mantido: return "mantida";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

Json nlanc(const ResumoDaAtualizacao& r)
{
    // Neither asked for nor read: the whole "nlanc" value is null instead of an object.
    if (r.nlanc == OpcaoNlanc::NaoAjustar && !r.contadorNlanc)
        return nullptr;
    const ContadorNlanc* c = r.contadorNlanc ? &*r.contadorNlanc : nullptr;
    // The values count only when the counter was read without an error. With an error the object
    // says "erro", carries the message and leaves both values null.
    const bool lida = c != nullptr && c->erro.empty();
    Json j;
    // With no counter, the option tells a cancelled adjustment from one not made; with one, an
    // error wins over preview or update.
    j["situacao"] = c == nullptr ? (r.nlanc == OpcaoNlanc::Cancelada ? "cancelada" : "nao_ajustada")
        : !lida                  ? "erro"
        : r.previa               ? "prevista"
                                 : "ajustada";
    j["valor_antigo"] = lida ? textoOuNulo(c->valorAntigo) : Json(nullptr);
    j["valor_novo"] = lida ? Json(c->valorNovo) : Json(nullptr);
    j["erro"] = c ? erroOuNulo(c->erro) : Json(nullptr);
    return j;
}

Json tabela(const ContadorDaTabela& c)
{
    // A table not found or failed has no values to trust, so its four value keys become null and a
    // script cannot take a default 0 for a real counter.
    const bool comValor = c.situacao == ContadorDaTabela::Situacao::Gravado
        || c.situacao == ContadorDaTabela::Situacao::Previsto || c.situacao == ContadorDaTabela::Situacao::Mantido;
    Json j;
    j["tabela"] = c.tabela;
    j["situacao"] = situacao(c.situacao);
    j["sequenciador"] = comValor ? Json(c.sequenciador) : Json(nullptr);
    j["entrada"] = comValor ? Json(c.entrada) : Json(nullptr);
    j["valor_antigo"] = comValor ? textoOuNulo(c.valorAntigo) : Json(nullptr);
    j["valor_novo"] = comValor ? Json(c.valorNovo) : Json(nullptr);
    j["desce"] = Desce(c);
    j["erro"] = erroOuNulo(c.erro);
    return j;
}

Json relatorio(const ResumoDaAtualizacao& r, const FimDoRelatorio& fim, bool comLoja)
{
    Json j;
    // Only the one-line form names the store, since there the reports of several stores follow one
    // another.
    if (comLoja)
        j["loja"] = r.loja;
    j["programa"] = r.programa;
    j["versao"] = kVersaoDoPrograma;
    j["previa"] = r.previa;
    j["arquivo"] = fim.arquivo;
    j["servidor"] = r.servidor;
    j["banco"] = r.banco;
    j["usuario"] = r.usuario;
    j["codfisica"] = r.codFisica;
    j["filial"] = r.filial ? Json(*r.filial) : Json(nullptr);
    // A store not begun has no outcome of its own, so the flag wins over r.desfecho.
    j["desfecho"] = fim.naoIniciada ? "nao_iniciada" : SentidoDe(r.desfecho).json;
    j["codigo_de_saida"] = fim.codigoDeSaida;
    // Whole milliseconds: three decimals at most.
    j["duracao_s"] = static_cast<double>(fim.duracao.count()) / 1000.0;
    j["erro"] = erroOuNulo(r.erro.mensagem);
    j["tipo_do_erro"] = r.erro.tipo == TipoDoErro::Nenhum ? Json(nullptr) : Json(SentidoDe(r.erro.tipo).json);
    // Zero stands for no code and is written as null.
    j["codigo_do_erro"] = r.erro.codigo != 0 ? Json(r.erro.codigo) : Json(nullptr);
    j["nlanc"] = nlanc(r);
    // Made as arrays from the start, so a run that read no tables gives [] and not null.
    Json tabelas = Json::array();
    Json naoEncontradas = Json::array();
    for (const ContadorDaTabela& c : r.tabelas) {
        tabelas.push_back(tabela(c));
        if (c.situacao == ContadorDaTabela::Situacao::NaoEncontrada)
            naoEncontradas.push_back(c.tabela);
    }
    j["tabelas"] = std::move(tabelas);
    j["descidas"] = ContarContadores(r.tabelas).descem;
    j["mantidas"] = std::count_if(r.tabelas.begin(), r.tabelas.end(),
        [](const auto& c) { return c.situacao == ContadorDaTabela::Situacao::Mantido; });
    j["nao_encontradas"] = std::move(naoEncontradas);
    j["avisos"] = r.avisos;
    j["registro"] = textoOuNulo(fim.registro);
    return j;
}

// A string, number, true, false or null as the library writes it; text that is not UTF-8 (a
// server message in another encoding) comes out with U+FFFD in place of the bad bytes.
std::string escrito(const Json& valor)
{
    // The -1 asks for no line breaks or indentation. The library's default handler would throw at
    // a bad byte and the report would be lost.
    return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A value on one line, with a blank after each ',' and ':', as the report has always read.
std::string emUmaLinha(const Json& valor)
{
    std::string texto;
    // Calls itself for nested values. An empty texto marks the first item, which works because
    // even an empty string is written as two quotes. {"a":1,"b":[2,3]} comes out as {"a": 1, "b":
    // [2, 3]}.
    if (valor.is_object()) {
        for (const auto& [chave, item] : valor.items())
            texto += (texto.empty() ? "" : ", ") + escrito(chave) + ": " + emUmaLinha(item);
        return "{" + texto + "}";
    }
    if (valor.is_array()) {
        for (const Json& item : valor)
            texto += (texto.empty() ? "" : ", ") + emUmaLinha(item);
        return "[" + texto + "]";
    }
    return escrito(valor);
}

// One key a line, and a list of objects (the tables) one object a line.
std::string emVariasLinhas(const Json& relatorio)
{
    std::string texto;
    for (const auto& [chave, valor] : relatorio.items()) {
        std::string escrita;
        // The first item decides for the whole list, so a list should not mix objects with other
        // values. The test for empty must come before front(); an empty list goes to the branch
        // below as [].
        if (valor.is_array() && !valor.empty() && valor.front().is_object()) {
            for (const Json& item : valor)
                escrita += (escrita.empty() ? "[\n    " : ",\n    ") + emUmaLinha(item);
            escrita += "\n  ]";
        } else {
            escrita = emUmaLinha(valor);
        }
        texto += (texto.empty() ? "  " : ",\n  ") + escrito(chave) + ": " + escrita;
    }
    return "{\n" + texto + "\n}\n";
}

} // namespace

std::string RelatorioJson(const ResumoDaAtualizacao& r, const FimDoRelatorio& fim)
{
    return emVariasLinhas(relatorio(r, fim, false));
}

std::string RelatorioJsonEmUmaLinha(const ResumoDaAtualizacao& r, const FimDoRelatorio& fim)
{
    return emUmaLinha(relatorio(r, fim, true)) + "\n";
}
