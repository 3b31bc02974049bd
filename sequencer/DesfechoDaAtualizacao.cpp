/*
 * Two constant tables turn a run's outcome and an error's kind into the words used for the record
 * and the report, and the outcome also into an exit status. Both SentidoDe overloads search their
 * table in order and return a reference into it, valid for the whole program. ErroDe copies a
 * caught exception into plain fields, so its message, number and kind can be kept after the
 * exception is gone.
 */
#include "DesfechoDaAtualizacao.h"

#include <array>
#include <utility>

namespace {

// Falhou and NaoIniciada share exit status 5, so only their texts tell them apart. The last pair
// is also SentidoDe's fallback, so its place matters.
constexpr std::array kSentidos = {
    std::pair { DesfechoDaAtualizacao::Concluida, SentidoDoDesfecho { "concluída", "concluida", CodigoDeSaida::Concluida } },
    std::pair { DesfechoDaAtualizacao::Parada, SentidoDoDesfecho { "parada a pedido", "parada", CodigoDeSaida::Interrompida } },
    std::pair { DesfechoDaAtualizacao::Falhou, SentidoDoDesfecho { "interrompida por erro", "erro", CodigoDeSaida::Erro } },
    std::pair { DesfechoDaAtualizacao::FilialRecusada,
        SentidoDoDesfecho { "recusada: filial não encontrada", "filial_recusada", CodigoDeSaida::FilialRecusada } },
    std::pair { DesfechoDaAtualizacao::SemConexao,
        SentidoDoDesfecho { "sem conexão com o servidor", "sem_conexao", CodigoDeSaida::SemConexao } },
    std::pair { DesfechoDaAtualizacao::NaoIniciada,
        SentidoDoDesfecho { "não iniciada: erro antes de começar", "nao_iniciada", CodigoDeSaida::Erro } },
};

constexpr std::array kTipos = {
    std::pair { TipoDoErro::Nenhum, SentidoDoTipo { "nenhum", "nenhum" } },
    std::pair { TipoDoErro::SemLigacao, SentidoDoTipo { "sem ligação com o servidor", "sem_ligacao" } },
    std::pair { TipoDoErro::SemPermissao, SentidoDoTipo { "acesso recusado pelo servidor", "sem_permissao" } },
    std::pair { TipoDoErro::EsperaPorTrava, SentidoDoTipo { "espera por uma trava", "espera_por_trava" } },
    std::pair { TipoDoErro::FilialRecusada, SentidoDoTipo { "filial recusada", "filial_recusada" } },
    std::pair { TipoDoErro::Outro, SentidoDoTipo { "outro", "outro" } },
};

} // namespace

const SentidoDoDesfecho& SentidoDe(DesfechoDaAtualizacao desfecho)
{
    for (const auto& [chave, sentido] : kSentidos) {
        if (chave == desfecho)
            return sentido;
    }
    // Every outcome is in the table; the last one stands for any other.
    return kSentidos.back().second;
}

ErroDaAtualizacao ErroDe(const std::exception& erro)
{
    const ClasseDoErro classe = ClasseDe(erro);
    return { erro.what(), classe.codigo, classe.tipo };
}

const SentidoDoTipo& SentidoDe(TipoDoErro tipo)
{
    for (const auto& [chave, sentido] : kTipos) {
        if (chave == tipo)
            return sentido;
    }
    // Reached only by a kind without a pair; Outro has to stay last to be the answer here.
    return kTipos.back().second;
}
