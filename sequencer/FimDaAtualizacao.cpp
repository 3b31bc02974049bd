/*
 * Closes a run by storing its outcome and error in the caller's resumo, deriving the exit status,
 * and only then writing the record from that same resumo.
 */
#include "FimDaAtualizacao.h"

#include "RegistroDaAtualizacao.h"

#include <algorithm>
#include <exception>

namespace {

bool tabelaFalhou(const ResumoDaAtualizacao& resumo)
{
    return std::any_of(resumo.tabelas.begin(), resumo.tabelas.end(),
        [](const ContadorDaTabela& c) { return c.situacao == ContadorDaTabela::Situacao::Falhou; });
}

} // namespace

FimDaAtualizacao EncerrarAtualizacao(ResumoDaAtualizacao& resumo, DesfechoDaAtualizacao desfecho,
    const ErroDaAtualizacao& erro, const std::vector<std::filesystem::path>& pastas)
{
    resumo.desfecho = desfecho;
    resumo.erro = erro;
    FimDaAtualizacao fim;
    fim.codigoDeSaida = SentidoDe(desfecho).codigoDeSaida;
    if (resumo.previa) {
        // Only a completed status is replaced; a preview that ended otherwise keeps its own code.
        if (fim.codigoDeSaida == CodigoDeSaida::Concluida && tabelaFalhou(resumo))
            fim.codigoDeSaida = CodigoDeSaida::Erro;
        return fim;
    }
    try {
        fim.registro = GravarRegistro(resumo, pastas);
    } catch (const std::exception& e) {
        // A record that could not be written leaves the exit code unchanged.
        fim.falhaDoRegistro = e.what();
    }
    return fim;
}
