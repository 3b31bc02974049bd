#include "TextoDasLojas.h"

#include "TextoVisivel.h"

#include <algorithm>
#include <cstdio>

namespace {

using Situacao = ContadorDaTabela::Situacao;

// A message of several lines on one.
std::string numaLinha(std::string texto)
{
    std::replace(texto.begin(), texto.end(), '\n', ' ');
    texto.erase(std::remove(texto.begin(), texto.end(), '\r'), texto.end());
    return texto;
}

// A preview that read every table but not without errors did not complete, for its exit status.
std::size_t tabelasComErro(const ResumoDaAtualizacao& r)
{
    return static_cast<std::size_t>(std::count_if(
        r.tabelas.begin(), r.tabelas.end(), [](const ContadorDaTabela& c) { return c.situacao == Situacao::Falhou; }));
}

std::string textoDoFim(const FimDaLoja& f)
{
    if (f.codigoDeSaida != CodigoDeSaida::Concluida && f.resumo.desfecho == DesfechoDaAtualizacao::Concluida) {
        const std::size_t n = tabelasComErro(f.resumo);
        return "com erro em " + std::to_string(n) + (n == 1 ? " tabela" : " tabelas");
    }
    return SentidoDe(f.resumo.desfecho).fim;
}

std::string textoDoErro(const FimDaLoja& f)
{
    if (!f.resumo.erro.mensagem.empty())
        return numaLinha(f.resumo.erro.mensagem);
    for (const ContadorDaTabela& c : f.resumo.tabelas) {
        if (c.situacao == Situacao::Falhou)
            return numaLinha(c.tabela + ": " + c.erro);
    }
    return {};
}

// The counters whose value changes (or would), and those that go down.
struct Contagem {
    std::size_t mudam = 0;
    std::size_t descem = 0;
    std::size_t mantidos = 0;
};

Contagem contar(const ResumoDaAtualizacao& r)
{
    Contagem contagem;
    for (const ContadorDaTabela& c : r.tabelas) {
        if (c.situacao == Situacao::Mantido)
            ++contagem.mantidos;
        if (c.situacao != Situacao::Gravado && c.situacao != Situacao::Previsto)
            continue;
        if (c.valorAntigo != std::to_string(c.valorNovo))
            ++contagem.mudam;
        if (Desce(c))
            ++contagem.descem;
    }
    return contagem;
}

} // namespace

std::string TextoDoTempo(std::chrono::milliseconds tempo)
{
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

std::string LinhasDaLoja(const FimDaLoja& f)
{
    const ResumoDaAtualizacao& r = f.resumo;
    std::string linha = r.loja + ": " + textoDoFim(f);
    if (!r.tabelas.empty()) {
        const Contagem c = contar(r);
        if (r.previa)
            linha += ", " + std::to_string(c.mudam) + " mudariam, " + std::to_string(c.descem) + " desceriam";
        else
            linha += ", " + std::to_string(c.mudam) + " alterados"
                + (c.descem > 0 ? ", " + std::to_string(c.descem) + " desceram" : "")
                + (c.mantidos > 0 ? ", " + std::to_string(c.mantidos) + " mantidos" : "");
    }
    linha += ", " + TextoDoTempo(f.tempo);
    if (const std::string erro = textoDoErro(f); !erro.empty())
        linha += ": " + erro;
    linha += "\n";
    for (const ContadorDaTabela& c : r.tabelas) {
        if (c.situacao == Situacao::Mantido)
            linha += r.loja + ": mantido: " + c.tabela + " guarda " + TextoVisivel(c.valorAntigo.value_or("(sem registro)"))
                + ", os dados dão " + std::to_string(c.valorNovo) + "\n";
    }
    for (const std::string& aviso : r.avisos)
        linha += r.loja + ": aviso: " + numaLinha(aviso) + "\n";
    if (!f.falhaDoRegistro.empty())
        linha += r.loja + ": aviso: " + numaLinha(f.falhaDoRegistro) + "\n";
    return linha;
}

std::string QuadroDasLojas(const std::vector<FimDaLoja>& fins)
{
    std::vector<const FimDaLoja*> ordem;
    for (const FimDaLoja& f : fins)
        ordem.push_back(&f);
    std::stable_partition(
        ordem.begin(), ordem.end(), [](const FimDaLoja* f) { return f->codigoDeSaida != CodigoDeSaida::Concluida; });
    const bool previa = !fins.empty() && fins.front().resumo.previa;

    // The kept counters' column only when a store kept one.
    const bool comMantidos = std::any_of(fins.begin(), fins.end(), [](const FimDaLoja& f) { return contar(f.resumo).mantidos > 0; });
    std::vector<std::vector<std::string>> linhas;
    linhas.push_back({ "Loja", "Fim", previa ? "Mudariam" : "Alterados", previa ? "Desceriam" : "Desceram",
        comMantidos ? "Mantidos" : "", "Tempo", "Erro" });
    for (const FimDaLoja* f : ordem) {
        const Contagem c = contar(f->resumo);
        const bool comTabelas = !f->resumo.tabelas.empty();
        linhas.push_back({ f->resumo.loja, textoDoFim(*f), comTabelas ? std::to_string(c.mudam) : "-",
            comTabelas ? std::to_string(c.descem) : "-",
            !comMantidos ? "" : comTabelas ? std::to_string(c.mantidos) : "-", TextoDoTempo(f->tempo), textoDoErro(*f) });
    }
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
        std::string linha = AEsquerda(l[0], larguras[0]) + "  " + AEsquerda(l[1], larguras[1]) + "  "
            + ADireita(l[2], larguras[2]) + "  " + ADireita(l[3], larguras[3]) + "  "
            + (comMantidos ? ADireita(l[4], larguras[4]) + "  " : "") + ADireita(l[5], larguras[5]);
        if (!l[6].empty())
            linha += "  " + l[6];
        texto += linha + "\n";
    }
    const std::size_t falhas = static_cast<std::size_t>(
        std::count_if(fins.begin(), fins.end(), [](const FimDaLoja& f) { return f.codigoDeSaida != 0; }));
    // Appended piece by piece: GCC 12 sees an overlap that is not there in "\n" + a temporary.
    texto.append("\n").append(std::to_string(fins.size())).append(fins.size() == 1 ? " loja: " : " lojas: ");
    texto.append(std::to_string(fins.size() - falhas));
    texto.append(fins.size() - falhas == 1 ? " concluída, " : " concluídas, ");
    texto.append(std::to_string(falhas)).append(" com falha.\n");
    return texto;
}

std::string TextoDoProgresso(
    std::size_t prontas, std::size_t total, std::size_t falhas, std::chrono::milliseconds decorrido)
{
    std::string texto = "Lojas: " + std::to_string(prontas) + " de " + std::to_string(total) + " prontas, "
        + std::to_string(falhas) + " com falha";
    // What is left goes as what is done went: the stores at once are in the time already.
    if (prontas > 0 && prontas < total) {
        const auto faltam = std::chrono::round<std::chrono::seconds>(
            decorrido * static_cast<long long>(total - prontas) / static_cast<long long>(prontas));
        texto += ", faltam cerca de "
            + (faltam < std::chrono::minutes(1) ? std::to_string(std::max<long long>(faltam.count(), 1)) + " s"
                                                 : TextoDoTempo(faltam));
    }
    return texto;
}
