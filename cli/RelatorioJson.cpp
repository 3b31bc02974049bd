#include "RelatorioJson.h"

#include "RegistroDaAtualizacao.h"

#include <algorithm>
#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at p, or 0.
std::size_t sequenciaUtf8(const unsigned char* p, std::size_t resta)
{
    const unsigned char c = p[0];
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || n > resta || (n == 2 && c < 0xC2))
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    }
    const unsigned long cp = n == 1 ? c
        : n == 2 ? ((c & 0x1FUL) << 6) | (p[1] & 0x3FUL)
        : n == 3 ? ((c & 0x0FUL) << 12) | ((p[1] & 0x3FUL) << 6) | (p[2] & 0x3FUL)
                 : ((c & 0x07UL) << 18) | ((p[1] & 0x3FUL) << 12) | ((p[2] & 0x3FUL) << 6) | (p[3] & 0x3FUL);
    const bool curta = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (curta || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// A JSON string; bytes that are not UTF-8 (a server message in another encoding) become U+FFFD.
std::string texto(const std::string& s)
{
    std::string saida = "\"";
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = p[i];
        const std::size_t n = sequenciaUtf8(p + i, s.size() - i);
        if (n == 0) {
            saida += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            saida += '\\';
            saida += static_cast<char>(c);
        } else if (c == '\n') {
            saida += "\\n";
        } else if (c == '\r') {
            saida += "\\r";
        } else if (c == '\t') {
            saida += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            saida += escape;
        } else {
            saida.append(s, i, n);
        }
        i += n;
    }
    return saida + "\"";
}

std::string textoOuNulo(const std::optional<std::string>& s)
{
    return s ? texto(*s) : "null";
}

std::string erroOuNulo(const std::string& erro)
{
    return erro.empty() ? "null" : texto(erro);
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
    return "";
}

std::string nlanc(const ResumoDaAtualizacao& r)
{
    if (r.nlanc == OpcaoNlanc::NaoAjustar && !r.contadorNlanc)
        return "null";
    const ContadorNlanc* c = r.contadorNlanc ? &*r.contadorNlanc : nullptr;
    const bool lida = c != nullptr && c->erro.empty();
    const char* estado = c == nullptr ? (r.nlanc == OpcaoNlanc::Cancelada ? "cancelada" : "nao_ajustada")
        : !lida                       ? "erro"
        : r.previa                    ? "prevista"
                                      : "ajustada";
    return std::string("{\"situacao\": \"") + estado + "\", \"valor_antigo\": "
        + (lida ? textoOuNulo(c->valorAntigo) : "null") + ", \"valor_novo\": "
        + (lida ? std::to_string(c->valorNovo) : "null") + ", \"erro\": " + (c ? erroOuNulo(c->erro) : "null") + "}";
}

// The report's fields in order, each as its JSON text; the tables one a line when on several lines.
std::string objeto(const ResumoDaAtualizacao& r, int codigoDeSaida, const std::optional<std::string>& registro,
    bool emUmaLinha)
{
    const std::string quebra = emUmaLinha ? "" : "\n";
    const std::string recuo = emUmaLinha ? "" : "  ";
    std::string j = "{" + quebra;
    bool primeiro = true;
    const auto campo = [&](const char* chave, const std::string& valor) {
        j += (primeiro ? "" : emUmaLinha ? ", " : ",\n") + recuo + "\"" + chave + "\": " + valor;
        primeiro = false;
    };
    if (emUmaLinha)
        campo("loja", texto(r.loja));
    campo("programa", texto(r.programa));
    campo("versao", texto(kVersaoDoPrograma));
    campo("previa", r.previa ? "true" : "false");
    campo("servidor", texto(r.servidor));
    campo("banco", texto(r.banco));
    campo("usuario", texto(r.usuario));
    campo("codfisica", texto(r.codFisica));
    campo("filial", r.filial ? std::to_string(*r.filial) : std::string("null"));
    campo("desfecho", std::string("\"") + SentidoDe(r.desfecho).json + "\"");
    campo("codigo_de_saida", std::to_string(codigoDeSaida));
    campo("erro", erroOuNulo(r.erro.mensagem));
    campo("tipo_do_erro", r.erro.tipo == TipoDoErro::Nenhum ? "null" : texto(SentidoDe(r.erro.tipo).json));
    campo("codigo_do_erro", r.erro.codigo != 0 ? std::to_string(r.erro.codigo) : std::string("null"));
    campo("nlanc", nlanc(r));
    std::string tabelas = "[";
    std::string naoEncontradas;
    for (std::size_t i = 0; i < r.tabelas.size(); ++i) {
        const ContadorDaTabela& c = r.tabelas[i];
        const bool comValor = c.situacao == ContadorDaTabela::Situacao::Gravado
            || c.situacao == ContadorDaTabela::Situacao::Previsto || c.situacao == ContadorDaTabela::Situacao::Mantido;
        tabelas += std::string(i == 0 ? "" : ",") + (emUmaLinha ? (i == 0 ? "" : " ") : "\n    ") + "{\"tabela\": "
            + texto(c.tabela) + ", \"situacao\": \"" + situacao(c.situacao)
            + "\", \"sequenciador\": " + (comValor ? texto(c.sequenciador) : "null")
            + ", \"entrada\": " + (comValor ? texto(c.entrada) : "null")
            + ", \"valor_antigo\": " + (comValor ? textoOuNulo(c.valorAntigo) : "null")
            + ", \"valor_novo\": " + (comValor ? std::to_string(c.valorNovo) : "null")
            + ", \"desce\": " + (Desce(c) ? "true" : "false") + ", \"erro\": " + erroOuNulo(c.erro) + "}";
        if (c.situacao == ContadorDaTabela::Situacao::NaoEncontrada)
            naoEncontradas += (naoEncontradas.empty() ? "" : ", ") + texto(c.tabela);
    }
    campo("tabelas", tabelas + (r.tabelas.empty() || emUmaLinha ? "]" : "\n  ]"));
    campo("descidas", std::to_string(std::count_if(r.tabelas.begin(), r.tabelas.end(), [](const auto& c) { return Desce(c); })));
    campo("mantidas", std::to_string(std::count_if(r.tabelas.begin(), r.tabelas.end(),
                          [](const auto& c) { return c.situacao == ContadorDaTabela::Situacao::Mantido; })));
    campo("nao_encontradas", "[" + naoEncontradas + "]");
    std::string avisos = "[";
    for (std::size_t i = 0; i < r.avisos.size(); ++i)
        avisos += (i == 0 ? "" : ", ") + texto(r.avisos[i]);
    campo("avisos", avisos + "]");
    campo("registro", textoOuNulo(registro));
    return j + quebra + "}\n";
}

} // namespace

std::string RelatorioJson(const ResumoDaAtualizacao& r, int codigoDeSaida, const std::optional<std::string>& registro)
{
    return objeto(r, codigoDeSaida, registro, false);
}

std::string RelatorioJsonEmUmaLinha(
    const ResumoDaAtualizacao& r, int codigoDeSaida, const std::optional<std::string>& registro)
{
    return objeto(r, codigoDeSaida, registro, true);
}

std::string Utf8DoCaminho(const std::filesystem::path& caminho)
{
    const std::u8string texto = caminho.u8string();
    return std::string(texto.begin(), texto.end());
}
