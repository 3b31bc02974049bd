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

bool Desce(const std::optional<std::string>& antigo, std::int64_t novo)
{
    if (!antigo)
        return false;
    try {
        return novo < TextoParaInt64(*antigo);
    } catch (const ErroConversao&) {
        return false;
    }
}
