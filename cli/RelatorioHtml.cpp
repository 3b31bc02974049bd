/*
 * Builds the whole HTML page of a run as one string, with its style and script inside. The rows
 * come from LinhasDoQuadro and the totals from TotaisDasLojas, the same functions the console's
 * table uses, so both tell the same story. Text taken from the stores goes through html, mostly by
 * way of celula, which also gives a cell the key that the script sorts by. The class names and the
 * table's id tie the markup, the style and the script together: change one and the others must
 * follow.
 */
#include "RelatorioHtml.h"

#include "TextoVisivel.h"
#include "Utf8DoCaminho.h"

#include <cstdio>

namespace {

// Text as HTML shows it, whatever it holds: a store's name, a server's message.
std::string html(const std::string& texto)
{
    std::string saida;
    // TextoVisivel comes first, so the entities added below are not themselves rewritten. Going
    // character by character also keeps an '&' from being escaped twice: "a<b" gives "a&lt;b".
    for (const char c : TextoVisivel(texto)) {
        switch (c) {
        case '&': saida += "&amp;"; break;
        case '<': saida += "&lt;"; break;
        case '>': saida += "&gt;"; break;
        // Both kinds of quote are escaped because the same function fills the data-ordem
        // attribute, where a bare quote would end the value.
        case '"': saida += "&quot;"; break;
        case '\'': saida += "&#39;"; break;
        default: saida += c;
        }
    }
    return saida;
}

// A cell, with the value its column sorts by: a number, or the text itself.
std::string celula(const std::string& texto, const std::string& ordem, const char* classe = nullptr)
{
    // classe is written as it is, so pass only fixed names from the code.
    return std::string("<td") + (classe ? std::string(" class=\"") + classe + "\"" : std::string()) + " data-ordem=\""
        + html(ordem) + "\">" + html(texto) + "</td>";
}

std::string numero(const std::optional<std::size_t>& n)
{
    // The dash tells a count that was never taken from a count of zero.
    return n ? std::to_string(*n) : std::string("-");
}

std::string dataEHora(const DataHoraLocal& t)
{
    char texto[32];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02d %02d:%02d:%02d", t.ano, t.mes, t.dia, t.hora, t.minuto, t.segundo);
    return texto;
}

// Sorts the rows by a column on a click of its head, or by "#ordenar=N" on opening; numbers as
// numbers, a second click the other way.
constexpr const char* kScript = R"(
(function () {
  var tabela = document.getElementById("lojas");
  var corpo = tabela.tBodies[0];
  var cabecas = tabela.tHead.rows[0].cells;
  var atual = -1, subindo = true;
  function chave(linha, coluna) {
    var texto = linha.cells[coluna].getAttribute("data-ordem");
    var n = Number(texto);
    return texto !== "" && !isNaN(n) ? n : texto.toLocaleLowerCase("pt-BR");
  }
  function ordenar(coluna) {
    subindo = coluna === atual ? !subindo : true;
    atual = coluna;
    var linhas = Array.prototype.slice.call(corpo.rows);
    linhas.sort(function (a, b) {
      var x = chave(a, coluna), y = chave(b, coluna);
      var c = typeof x === "number" && typeof y === "number" ? x - y : String(x).localeCompare(String(y), "pt-BR", { numeric: true });
      return subindo ? c : -c;
    });
    linhas.forEach(function (linha) { corpo.appendChild(linha); });
    for (var i = 0; i < cabecas.length; i++)
      cabecas[i].setAttribute("aria-sort", i === coluna ? (subindo ? "ascending" : "descending") : "none");
  }
  for (var i = 0; i < cabecas.length; i++)
    cabecas[i].addEventListener("click", ordenar.bind(null, i));
  var pedido = /ordenar=(\d+)/.exec(location.hash);
  if (pedido && Number(pedido[1]) < cabecas.length)
    ordenar(Number(pedido[1]));
})();
)";

// The row rules match the classes chosen in RelatorioHtml; "concluida" has no rule here, so a
// completed row keeps the plain background.
constexpr const char* kEstilo = R"(
body { font-family: sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.3em; }
p.totais { font-size: 1.1em; font-weight: bold; }
table { border-collapse: collapse; }
th, td { border: 1px solid #bbb; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
th { background: #eee; cursor: pointer; user-select: none; }
th[aria-sort="ascending"]::after { content: " \25B2"; }
th[aria-sort="descending"]::after { content: " \25BC"; }
td.numero { text-align: right; }
tr.falha td { background: #fde8e8; }
tr.parada td, tr.nao-iniciada td { background: #fff6dd; }
)";

} // namespace

std::string RelatorioHtml(const std::vector<FimDaLoja>& fins, const DataHoraLocal& quando)
{
    // The first store speaks for the whole run when choosing the preview's wording; with no stores
    // the page reads as an update.
    const bool previa = !fins.empty() && fins.front().resumo.previa;
    std::string pagina = "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
                         "<title>Quorvel: "
        + html(TotaisDasLojas(fins)) + "</title>\n<style>" + kEstilo + "</style>\n</head>\n<body>\n";
    pagina += std::string("<h1>Quorvel: ") + (previa ? "prévia da atualização" : "atualização")
        + " dos sequenciadores, " + dataEHora(quando) + "</h1>\n";
    pagina += "<p class=\"totais\">" + html(TotaisDasLojas(fins)) + "</p>\n";
    pagina += std::string("<table id=\"lojas\">\n<thead><tr><th>Loja</th><th>Fim</th><th>")
        + (previa ? "Mudariam" : "Alterados") + "</th><th>" + (previa ? "Desceriam" : "Desceram")
        + "</th><th>Mantidos</th><th>Tempo</th><th>Erro</th><th>Registro</th></tr></thead>\n<tbody>\n";
    for (const LinhaDoQuadro& l : LinhasDoQuadro(fins)) {
        // origem points into fins, which gives the row what the table's line does not carry: the
        // exit status and the record.
        const FimDaLoja& f = *l.origem;
        // The order matters. A store not begun is told apart before its status is looked at, and
        // what remains at the end is a failure, including a preview whose desfecho is Concluida
        // but whose exit status is not.
        const char* classe = f.naoIniciada                                   ? "nao-iniciada"
            : f.codigoDeSaida == CodigoDeSaida::Concluida                    ? "concluida"
            : f.resumo.desfecho == DesfechoDaAtualizacao::Parada             ? "parada"
                                                                             : "falha";
        // Just the file's name is shown, without its folder.
        const std::string registro = f.registro ? Utf8DoCaminho(f.registro->filename()) : std::string();
        // A missing number gets an empty sort key, not "-" or 0. The script takes an empty key as
        // text, so in ascending order those rows come before the numbers. The time is shown as
        // text but sorted by its milliseconds, so "9,50 s" (9500) stays below "1 min 05 s"
        // (65000).
        pagina += std::string("<tr class=\"") + classe + "\">" + celula(l.loja, l.loja) + celula(l.fim, l.fim)
            + celula(numero(l.mudam), l.mudam ? std::to_string(*l.mudam) : "", "numero")
            + celula(numero(l.descem), l.descem ? std::to_string(*l.descem) : "", "numero")
            + celula(numero(l.mantidos), l.mantidos ? std::to_string(*l.mantidos) : "", "numero")
            + celula(l.tempo ? TextoDoTempo(*l.tempo) : "-", l.tempo ? std::to_string(l.tempo->count()) : "", "numero")
            + celula(l.erro, l.erro) + celula(registro, registro) + "</tr>\n";
    }
    // The script goes after the table because it looks the table up as soon as it runs.
    pagina += "</tbody>\n</table>\n<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
    return pagina;
}
