/*
 * Keeps what a run reports and lays out a preview of it as text in aligned columns. Each call that
 * carries a warning or a counter is stored in resumo and then handed to the next observer, when
 * there is one; notes and progress are only handed on. TextoDaPrevia turns the counters into
 * strings first and measures them before it writes a row, since no column's width is known until
 * the last one is seen.
 */
#include "ResumoDaAtualizacao.h"

#include "TextoVisivel.h"

#include <algorithm>

void TColetorDaAtualizacao::Anotar(const std::string& texto)
{
    if (seguinte_)
        seguinte_->Anotar(texto);
}

void TColetorDaAtualizacao::Progresso(std::size_t n, std::size_t total)
{
    if (seguinte_)
        seguinte_->Progresso(n, total);
}

void TColetorDaAtualizacao::Aviso(const std::string& texto)
{
    // Stored before it is passed on, so the entry stays even if the next observer throws.
    resumo.avisos.push_back(texto);
    if (seguinte_)
        seguinte_->Aviso(texto);
}

void TColetorDaAtualizacao::Tabela(const ContadorDaTabela& contador)
{
    resumo.tabelas.push_back(contador);
    if (seguinte_)
        seguinte_->Tabela(contador);
}

void TColetorDaAtualizacao::Nlanc(const ContadorNlanc& contador)
{
    resumo.contadorNlanc = contador;
    if (seguinte_)
        seguinte_->Nlanc(contador);
}

std::size_t Largura(const std::string& texto)
{
    // Counts UTF-8 characters, not bytes, by skipping continuation bytes (10xxxxxx): "não" has 4
    // bytes, its A3 is skipped, and the width is 3.
    return static_cast<std::size_t>(std::count_if(
        texto.begin(), texto.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string AEsquerda(const std::string& texto, std::size_t n)
{
    // The test comes before the subtraction because size_t would wrap: a text of 12 in a column of
    // 10 gets no padding and is not cut, one of 6 gets 4 spaces.
    return texto + std::string(n > Largura(texto) ? n - Largura(texto) : 0, ' ');
}

std::string ADireita(const std::string& texto, std::size_t n)
{
    return std::string(n > Largura(texto) ? n - Largura(texto) : 0, ' ') + texto;
}

std::string TextoDaPrevia(const ResumoDaAtualizacao& previa)
{
    using Situacao = ContadorDaTabela::Situacao;
    struct Linha {
        std::string tabela, destino, atual, novo, nota;
    };
    std::vector<Linha> linhas;
    for (const ContadorDaTabela& c : previa.tabelas) {
        Linha l { c.tabela, {}, {}, {}, {} };
        switch (c.situacao) {
        case Situacao::Previsto:
        case Situacao::Gravado:
        case Situacao::Mantido:
            l.destino = c.sequenciador + "/" + c.entrada;
            l.atual = c.valorAntigo ? TextoVisivel(*c.valorAntigo) : "(sem registro)";
            // Never empty, so an empty novo later marks the rows that have no values: not found or
            // failed.
            l.novo = std::to_string(c.valorNovo);
            // Tested before Mantido, so a kept counter for which Desce holds is marked DESCE.
            if (Desce(c)) {
                l.nota = "DESCE";
            } else if (c.situacao == Situacao::Mantido) {
                l.nota = "MANTIDO";
            }
            break;
        case Situacao::NaoEncontrada:
            l.destino = "não encontrada";
            break;
        case Situacao::Falhou:
            l.destino = "erro: " + TextoVisivel(c.erro);
            break;
        }
        linhas.push_back(std::move(l));
    }

    Linha titulo { "Tabela", "Gravaria em", "Atual", "Novo", {} };
    // Starting from the titles keeps the heading aligned even when every value is shorter, or
    // there are no tables.
    std::size_t wTabela = Largura(titulo.tabela), wDestino = Largura(titulo.destino), wAtual = Largura(titulo.atual),
                wNovo = Largura(titulo.novo);
    for (const Linha& l : linhas) {
        wTabela = std::max(wTabela, Largura(l.tabela));
        // Only the lines with values set the width; the others run on.
        if (!l.novo.empty()) {
            wDestino = std::max(wDestino, Largura(l.destino));
            wAtual = std::max(wAtual, Largura(l.atual));
            wNovo = std::max(wNovo, Largura(l.novo));
        }
    }
    const auto formatar = [&](const Linha& l) {
        std::string texto = AEsquerda(l.tabela, wTabela) + "  ";
        if (l.novo.empty())
            return texto + l.destino;
        // Values line up on their last digit: beside "(sem registro)", 14 wide, "120" gets 11
        // spaces in front.
        texto += AEsquerda(l.destino, wDestino) + "  " + ADireita(l.atual, wAtual) + "  " + ADireita(l.novo, wNovo);
        if (!l.nota.empty())
            texto += "  " + l.nota;
        return texto;
    };

    std::string texto = "Prévia da atualização: nada foi gravado.\n";
    if (previa.filial)
        texto += "Filial: " + std::to_string(*previa.filial) + "\n";
    texto += "\n";
    if (previa.contadorNlanc) {
        const ContadorNlanc& n = *previa.contadorNlanc;
        if (!n.erro.empty()) {
            texto += "NLanc: erro: " + TextoVisivel(n.erro) + "\n\n";
        } else {
            // Dressed as a table's counter only so that Desce judges nlanc by the same rule as the
            // tables.
            const ContadorDaTabela comoTabela { "nlanc", Situacao::Previsto, {}, {}, n.valorAntigo, n.valorNovo, {} };
            texto += "NLanc: atual " + (n.valorAntigo ? TextoVisivel(*n.valorAntigo) : "(vazia)") + ", nova " + std::to_string(n.valorNovo)
                + (Desce(comoTabela) ? "  DESCE" : "") + "\n\n";
        }
    }
    texto += formatar(titulo) + "\n";
    for (const Linha& l : linhas)
        texto += formatar(l) + "\n";
    // Comes after the rows, so what was gathered before the run ended early is still shown.
    if (previa.desfecho != DesfechoDaAtualizacao::Concluida)
        texto += "\nPrévia incompleta: " + std::string(SentidoDe(previa.desfecho).fim) + (previa.erro.mensagem.empty() ? "" : ": " + previa.erro.mensagem) + "\n";
    const ContagemDosContadores contagem = ContarContadores(previa.tabelas);
    texto += "\n" + std::to_string(contagem.mudam) + " mudariam, " + std::to_string(contagem.descem) + " desceriam, "
        + std::to_string(contagem.naoEncontradas) + " não encontradas, " + std::to_string(contagem.comErro) + " com erro.\n";
    return texto;
}
