/*
 * Compares what an entry held with its new value, to tell whether the counter goes down and to add
 * up the totals that a run and a preview share.
 */
#include "ContadoresDaAtualizacao.h"

#include "ErroConversao.h"
#include "Value.h"

bool Desce(const ContadorDaTabela& c)
{
    using Situacao = ContadorDaTabela::Situacao;
    if (c.situacao != Situacao::Gravado && c.situacao != Situacao::Previsto)
        return false;
    return Desce(c.valorAntigo, c.valorNovo);
}

ContagemDosContadores ContarContadores(const std::vector<ContadorDaTabela>& tabelas)
{
    using Situacao = ContadorDaTabela::Situacao;
    ContagemDosContadores contagem;
    for (const ContadorDaTabela& c : tabelas) {
        if (c.situacao == Situacao::NaoEncontrada)
            ++contagem.naoEncontradas;
        if (c.situacao == Situacao::Falhou)
            ++contagem.comErro;
        // This compares text: an entry that was not there or held a null counts as changed, and so
        // would "007" against 7.
        if ((c.situacao == Situacao::Gravado || c.situacao == Situacao::Previsto)
            && c.valorAntigo != std::to_string(c.valorNovo))
            ++contagem.mudam;
        if (Desce(c))
            ++contagem.descem;
    }
    return contagem;
}

bool Desce(const std::optional<std::string>& antigo, std::int64_t novo)
{
    if (!antigo)
        return false;
    try {
        return novo < TextoParaInt64(*antigo);
    } catch (const ErroConversao&) {
        // Text that is no whole number gives nothing to compare with, so the counter is not
        // counted as lowered.
        return false;
    }
}
