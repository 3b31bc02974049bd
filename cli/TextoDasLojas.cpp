/*
 * Turns the stores' results into the text a person reads: a store's lines as it ends, the closing
 * table with its totals, and the progress line with its estimate. FimDaLojaDe first reduces a full
 * summary to what is shown later, and the other functions work from that reduced form.
 * LinhasDoQuadro fixes the order and the content of the rows, and QuadroDasLojas only lays them
 * out in columns. Nothing here keeps state or prints; the caller gets strings and values back.
 */
#include "TextoDasLojas.h"

#include "TextoVisivel.h"

#include <algorithm>
#include <cstdio>

namespace {

using Situacao = ContadorDaTabela::Situacao;

// A message of several lines on one.
std::string numaLinha(std::string texto)
{
    // A line break becomes a blank and a carriage return goes away, so "a\r\nb" gives "a b" with a
    // single blank.
    std::replace(texto.begin(), texto.end(), '\n', ' ');
    texto.erase(std::remove(texto.begin(), texto.end(), '\r'), texto.end());
    return texto;
}

std::string textoDoFim(const FimDaLoja& f)
{
    if (f.naoIniciada)
        return "não iniciada";
    // Without this case such a run would be told as completed beside an exit status that says
    // otherwise.
    if (f.codigoDeSaida != CodigoDeSaida::Concluida && f.resumo.desfecho == DesfechoDaAtualizacao::Concluida) {
        // A preview that read every table but not without errors did not complete, for its exit status.
        const std::size_t n = f.resumo.comErro;
        return "com erro em " + std::to_string(n) + (n == 1 ? " tabela" : " tabelas");
    }
    return SentidoDe(f.resumo.desfecho).fim;
}

std::string textoDoErro(const ResumoDaAtualizacao& r)
{
    // The run's own error comes first; failing that, the first failed table stands for the rest,
    // with its name in front. An empty result means there is no error to show.
    if (!r.erro.mensagem.empty())
        return numaLinha(r.erro.mensagem);
    for (const ContadorDaTabela& c : r.tabelas) {
        if (c.situacao == Situacao::Falhou)
            return numaLinha(c.tabela + ": " + c.erro);
    }
    return {};
}

} // namespace

std::string TextoDoTempo(std::chrono::milliseconds tempo)
{
    // The unit grows with the time and each branch adds half of its smallest unit to round before
    // dividing: 1234 ms gives "1,23 s", 12345 gives "12,3 s", 125400 gives "2 min 05 s" and
    // 5400000 gives "1 h 30 min".
    const long long ms = tempo.count();
    char texto[32];
    if (ms < 10000) {
        const long long centesimos = (ms + 5) / 10;
        std::snprintf(texto, sizeof texto, "%lld,%02lld s", centesimos / 100, centesimos % 100);
    } else if (ms < 60000) {
        const long long decimos = (ms + 50) / 100;
        std::snprintf(texto, sizeof texto, "%lld,%lld s", decimos / 10, decimos % 10);
    } else if (ms < 3600000) {
        const long long s = (ms + 500) / 1000;
        std::snprintf(texto, sizeof texto, "%lld min %02lld s", s / 60, s % 60);
    } else {
        const long long min = (ms + 30000) / 60000;
        std::snprintf(texto, sizeof texto, "%lld h %02lld min", min / 60, min % 60);
    }
    return texto;
}

FimDaLoja FimDaLojaDe(const ResumoDaAtualizacao& r, const FimDaAtualizacao& fim, bool naoIniciada)
{
    ResumoDaLoja resumo;
    resumo.loja = r.loja;
    resumo.previa = r.previa;
    resumo.desfecho = r.desfecho;
    // Remembers whether any table was read, so later text can leave the counters out instead of
    // showing zeros.
    resumo.leuTabelas = !r.tabelas.empty();
    resumo.erro = textoDoErro(r);
    resumo.avisos = r.avisos;
    const ContagemDosContadores contagem = ContarContadores(r.tabelas);
    resumo.mudam = contagem.mudam;
    resumo.descem = contagem.descem;
    resumo.comErro = contagem.comErro;
    // Only the kept tables are copied one by one; the others survive as counts.
    for (const ContadorDaTabela& c : r.tabelas) {
        if (c.situacao == Situacao::Mantido)
            resumo.mantidos.push_back({ c.tabela, c.valorAntigo, c.valorNovo });
    }
    // The empty third value is the time, which the caller measures and fills in. The order follows
    // the fields of FimDaLoja.
    return { std::move(resumo), fim.codigoDeSaida, {}, fim.registro, fim.falhaDoRegistro, naoIniciada };
}

std::string LinhasDaLoja(const FimDaLoja& f)
{
    const ResumoDaLoja& r = f.resumo;
    // A store not begun has no counters or time to tell, but a failure to write its record is
    // still reported.
    if (f.naoIniciada)
        return r.loja + ": não iniciada (Ctrl+C antes de começar)\n"
            + (f.falhaDoRegistro.empty() ? "" : r.loja + ": aviso: " + numaLinha(f.falhaDoRegistro) + "\n");
    std::string linha = r.loja + ": " + textoDoFim(f);
    // A preview gives both counts even at zero; an update mentions those lowered and kept only
    // when there are some.
    if (r.leuTabelas) {
        if (r.previa)
            linha += ", " + std::to_string(r.mudam) + " mudariam, " + std::to_string(r.descem) + " desceriam";
        else
            linha += ", " + std::to_string(r.mudam) + " alterados"
                + (r.descem > 0 ? ", " + std::to_string(r.descem) + " desceram" : "")
                + (!r.mantidos.empty() ? ", " + std::to_string(r.mantidos.size()) + " mantidos" : "");
    }
    linha += ", " + TextoDoTempo(f.tempo);
    if (!r.erro.empty())
        linha += ": " + r.erro;
    linha += "\n";
    // The store's name opens each of these lines too, since lines of other stores may stand before
    // and after them.
    for (const MantidoDaLoja& m : r.mantidos)
        linha += r.loja + ": mantido: " + m.tabela + " guarda " + TextoVisivel(m.valorAntigo.value_or("(sem registro)"))
            + ", os dados dão " + std::to_string(m.valorNovo) + "\n";
    for (const std::string& aviso : r.avisos)
        linha += r.loja + ": aviso: " + numaLinha(aviso) + "\n";
    if (!f.falhaDoRegistro.empty())
        linha += r.loja + ": aviso: " + numaLinha(f.falhaDoRegistro) + "\n";
    return linha;
}

std::vector<LinhaDoQuadro> LinhasDoQuadro(const std::vector<FimDaLoja>& fins)
{
    // Pointers are sorted instead of copies, and they go into the rows as well, so fins must
    // outlive the result.
    std::vector<const FimDaLoja*> ordem;
    for (const FimDaLoja& f : fins)
        ordem.push_back(&f);
    // Two stable passes give failed or stopped, then completed, then not begun, each group in its
    // original order. With A completed, B not begun, C failed and D completed, the first pass
    // gives A C D B and the second C A D B.
    std::stable_partition(ordem.begin(), ordem.end(), [](const FimDaLoja* f) { return !f->naoIniciada; });
    std::stable_partition(ordem.begin(), ordem.end(),
        [](const FimDaLoja* f) { return !f->naoIniciada && f->codigoDeSaida != CodigoDeSaida::Concluida; });
    std::vector<LinhaDoQuadro> linhas;
    for (const FimDaLoja* f : ordem) {
        const ResumoDaLoja& r = f->resumo;
        LinhaDoQuadro l { f, r.loja, textoDoFim(*f), {}, {}, {}, {}, r.erro };
        // Counts left empty here are shown as "-" by the table and the page, which keeps "not
        // read" apart from zero.
        if (r.leuTabelas) {
            l.mudam = r.mudam;
            l.descem = r.descem;
            l.mantidos = r.mantidos.size();
        }
        if (!f->naoIniciada)
            l.tempo = f->tempo;
        linhas.push_back(std::move(l));
    }
    return linhas;
}

std::string TotaisDasLojas(const std::vector<FimDaLoja>& fins)
{
    std::size_t concluidas = 0, paradas = 0, naoIniciadas = 0;
    for (const FimDaLoja& f : fins) {
        if (f.naoIniciada)
            ++naoIniciadas;
        else if (f.codigoDeSaida == CodigoDeSaida::Concluida)
            ++concluidas;
        else if (f.resumo.desfecho == DesfechoDaAtualizacao::Parada)
            ++paradas;
    }
    // Failures are what remains, so the groups always add up to the total. Five stores with three
    // completed, one stopped and one not begun leave 0, and the text reads "5 lojas: 3 concluídas,
    // 1 parada, 1 não iniciada."
    const std::size_t falhas = fins.size() - concluidas - paradas - naoIniciadas;
    const auto quantas = [](std::size_t n, const char* uma, const char* varias) {
        return std::to_string(n) + (n == 1 ? uma : varias);
    };
    std::string texto = quantas(fins.size(), " loja: ", " lojas: ");
    texto.append(quantas(concluidas, " concluída", " concluídas"));
    if (paradas > 0)
        texto.append(", ").append(quantas(paradas, " parada", " paradas"));
    // Without a Ctrl+C the failures are told also when there are none.
    if (falhas > 0 || paradas + naoIniciadas == 0)
        texto.append(", ").append(std::to_string(falhas)).append(" com falha");
    if (naoIniciadas > 0)
        texto.append(", ").append(quantas(naoIniciadas, " não iniciada", " não iniciadas"));
    return texto.append(".");
}

std::string QuadroDasLojas(const std::vector<FimDaLoja>& fins)
{
    const bool previa = !fins.empty() && fins.front().resumo.previa;
    const std::vector<LinhaDoQuadro> doQuadro = LinhasDoQuadro(fins);
    // The kept counters' column only when a store kept one.
    const bool comMantidos
        = std::any_of(doQuadro.begin(), doQuadro.end(), [](const LinhaDoQuadro& l) { return l.mantidos.value_or(0) > 0; });
    const auto numero = [](const std::optional<std::size_t>& n) { return n ? std::to_string(*n) : std::string("-"); };
    std::vector<std::vector<std::string>> linhas;
    linhas.push_back({ "Loja", "Fim", previa ? "Mudariam" : "Alterados", previa ? "Desceriam" : "Desceram",
        comMantidos ? "Mantidos" : "", "Tempo", "Erro" });
    for (const LinhaDoQuadro& l : doQuadro) {
        linhas.push_back({ l.loja, l.fim, numero(l.mudam), numero(l.descem), comMantidos ? numero(l.mantidos) : "",
            l.tempo ? TextoDoTempo(*l.tempo) : "-", l.erro });
    }
    // The heading is one of the rows, so a column is at least as wide as its title. Widths come
    // from Largura and not size(), because accented letters take more than one byte in UTF-8.
    std::vector<std::size_t> larguras(linhas.front().size(), 0);
    for (const auto& l : linhas) {
        for (std::size_t i = 0; i < l.size(); ++i)
            larguras[i] = std::max(larguras[i], Largura(l[i]));
    }
    // The errors' column only when there is one.
    if (larguras[6] == Largura(linhas.front()[6]))
        linhas.front()[6].clear();
    std::string texto = "\n";
    for (const auto& l : linhas) {
        // The error comes last and is not padded, so a row without one ends at its time, with no
        // blanks after it.
        std::string linha = AEsquerda(l[0], larguras[0]) + "  " + AEsquerda(l[1], larguras[1]) + "  "
            + ADireita(l[2], larguras[2]) + "  " + ADireita(l[3], larguras[3]) + "  "
            + (comMantidos ? ADireita(l[4], larguras[4]) + "  " : "") + ADireita(l[5], larguras[5]);
        if (!l[6].empty())
            linha += "  " + l[6];
        texto += linha + "\n";
    }
    // Appended piece by piece: GCC 12 sees an overlap that is not there in "\n" + a temporary.
    return texto.append("\n").append(TotaisDasLojas(fins)).append("\n");
}

std::optional<std::chrono::milliseconds> TempoQueFalta(const AndamentoDasLojas& a)
{
    using std::chrono::milliseconds;
    // Nothing running and nothing to come is a known zero, unlike the empty result below, which
    // means there is no basis for an estimate yet.
    if (a.emCurso.empty() && a.porComecar == 0)
        return milliseconds(0);
    if (a.duracoes.empty())
        return std::nullopt;
    milliseconds soma(0), maisLonga(0);
    for (const milliseconds d : a.duracoes)
        soma += d;
    // A store still to come is taken to last the average of those that ended; the test above keeps
    // this from dividing by zero.
    const milliseconds media = soma / static_cast<long long>(a.duracoes.size());
    milliseconds trabalho = media * static_cast<long long>(a.porComecar);
    // A running store is judged only by the ended ones that lasted longer than it has run so far.
    // With 10, 20 and 30 s ended and one running for 15 s, it has (5 + 15) / 2 = 10 s left.
    for (const milliseconds ja : a.emCurso) {
        milliseconds alem(0);
        long long quantas = 0;
        for (const milliseconds d : a.duracoes) {
            if (d > ja) {
                alem += d - ja;
                ++quantas;
            }
        }
        // It has already outlasted or equalled every ended store, so nothing tells how long it
        // will take, and the whole estimate is given up.
        if (quantas == 0)
            return std::nullopt;
        const milliseconds resta = alem / quantas;
        trabalho += resta;
        maisLonga = std::max(maisLonga, resta);
    }
    // Fewer stores than opcoes.paralelo may remain, and the floor of 1 avoids a division by zero.
    // Continuing the example with two stores to come and two at once: 2 × 20 + 10 = 50 s of work,
    // over min(2, 3) = 2, gives 25 s.
    const std::size_t aoMesmoTempo
        = std::max<std::size_t>(std::min(a.paralelo, a.emCurso.size() + a.porComecar), 1);
    // No store ends before the longest one running.
    return std::max<milliseconds>(maisLonga, trabalho / static_cast<long long>(aoMesmoTempo));
}

std::string TextoDoProgresso(const AndamentoDasLojas& a)
{
    std::string texto = "Lojas: " + std::to_string(a.prontas) + " de " + std::to_string(a.total) + " prontas, "
        + std::to_string(a.falhas) + " com falha";
    if (a.emCurso.empty() && a.porComecar == 0)
        return texto;
    const auto falta = TempoQueFalta(a);
    if (!falta)
        return texto + ", calculando o tempo que falta";
    // Rounded to whole seconds, as an estimate deserves no decimals. Below a minute the text is
    // built here, because TextoDoTempo would add them, and never says less than 1 s; 90 s goes
    // through it as "1 min 30 s".
    const auto faltam = std::chrono::round<std::chrono::seconds>(*falta);
    return texto + ", faltam cerca de "
        + (faltam < std::chrono::minutes(1) ? std::to_string(std::max<long long>(faltam.count(), 1)) + " s"
                                             : TextoDoTempo(faltam));
}
