/*
 * Gives each DesfechoDaExecucao value its texts and exit status through a linear search of one
 * constant table. The SentidoDe here is an overload chosen by the enum's type.
 */
#include "DesfechoDaExecucao.h"

#include <array>
#include <utility>

namespace {

// The rows repeat the wording and statuses that DesfechoDaAtualizacao.cpp keeps for its own enum;
// a change made in one table does not reach the other. The last row doubles as the fallback.
constexpr std::array kSentidos = {
    std::pair { DesfechoDaExecucao::Concluida, SentidoDoDesfecho { "concluída", "concluida", CodigoDeSaida::Concluida } },
    std::pair { DesfechoDaExecucao::Parada, SentidoDoDesfecho { "parada a pedido", "parada", CodigoDeSaida::Interrompida } },
    std::pair { DesfechoDaExecucao::Falhou, SentidoDoDesfecho { "interrompida por erro", "erro", CodigoDeSaida::Erro } },
    std::pair { DesfechoDaExecucao::FilialRecusada,
        SentidoDoDesfecho { "recusada: filial não encontrada", "filial_recusada", CodigoDeSaida::FilialRecusada } },
    std::pair { DesfechoDaExecucao::SemConexao,
        SentidoDoDesfecho { "sem conexão com o servidor", "sem_conexao", CodigoDeSaida::SemConexao } },
    std::pair { DesfechoDaExecucao::NaoIniciada,
        SentidoDoDesfecho { "não iniciada: erro antes de começar", "nao_iniciada", CodigoDeSaida::Erro } },
};

} // namespace

const SentidoDoDesfecho& SentidoDe(DesfechoDaExecucao desfecho)
{
    for (const auto& [chave, sentido] : kSentidos) {
        if (chave == desfecho)
            return sentido;
    }
    // Every outcome is in the table; the last one stands for any other.
    return kSentidos.back().second;
}
