/*
 * Runs the update or its preview and turns its return value or exception into one result:
 * completed, stopped or failed.
 */
#include "ExecucaoDaAtualizacao.h"

#include <exception>

ExecucaoDaAtualizacao ExecutarAtualizacao(TAtualizacaoSequenciador& atualizacao, bool previa, OpcaoNlanc nlanc)
{
    ExecucaoDaAtualizacao execucao;
    try {
        bool concluida = false;
        if (previa) {
            concluida = atualizacao.Prever(nlanc != OpcaoNlanc::NaoAjustar);
        } else {
            ResultadoDaAtualizacao resultado = atualizacao.Executar(nlanc);
            concluida = resultado.concluida;
            execucao.naoEncontradas = std::move(resultado.NaoEncontradas);
        }
        execucao.desfecho = concluida ? DesfechoDaAtualizacao::Concluida : DesfechoDaAtualizacao::Parada;
    } catch (const std::exception& e) {
        // A throw skips the assignment above, so desfecho still holds its initial Falhou, and the
        // error branch needs to fill in only erro.
        if (atualizacao.Cancelou())
            execucao.desfecho = DesfechoDaAtualizacao::Parada;
        else
            execucao.erro = ErroDe(e);
    }
    return execucao;
}
