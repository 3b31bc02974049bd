#include "FimDaAtualizacao.h"

#include "RegistroDaExecucao.h"

#include <algorithm>
#include <exception>

namespace {

bool tabelaFalhou(const RelatoDaExecucao& relato)
{
    return std::any_of(relato.tabelas.begin(), relato.tabelas.end(),
        [](const ContadorDaTabela& c) { return c.situacao == ContadorDaTabela::Situacao::Falhou; });
}

} // namespace

FimDaAtualizacao EncerrarAtualizacao(RelatoDaExecucao& relato, DesfechoDaExecucao desfecho, const std::string& erro,
    const std::vector<std::filesystem::path>& pastas)
{
    relato.desfecho = desfecho;
    relato.erro = erro;
    FimDaAtualizacao fim;
    fim.codigoDeSaida = SentidoDe(desfecho).codigoDeSaida;
    if (relato.previa) {
        if (fim.codigoDeSaida == CodigoDeSaida::Concluida && tabelaFalhou(relato))
            fim.codigoDeSaida = CodigoDeSaida::Erro;
        return fim;
    }
    try {
        fim.registro = GravarRegistro(relato, pastas);
    } catch (const std::exception& e) {
        fim.falhaDoRegistro = e.what();
    }
    return fim;
}
