#include "AtualizacoesNoConsole.h"

#include "AtualizacaoDaLoja.h"
#include "FilaDasLojas.h"
#include "InterrupcaoDoConsole.h"
#include "Parada.h"
#include "ParadaDasAtualizacoes.h"
#include "PrazoDoConsole.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

std::string AvisoNoInseparavel(const std::string& loja)
{
    return "quorvel-cli: " + (loja.empty() ? std::string() : loja + ": ")
        + "o ajuste da Nlanc já começou (TRUNCATE e REPLACE) e não pode ser interrompido; "
          "a parada vem quando ele terminar...\n";
}

class TAtualizacoesNoConsole {
public:
    TAtualizacoesNoConsole(const OpcoesDoConsole& opcoes, const std::vector<LojaDoConsole>& lojas,
        const std::vector<std::filesystem::path>& pastasDosRegistros, TApresentacaoNoConsole& apresentacao)
        : opcoes_(opcoes)
        , lojas_(lojas)
        , pastasDosRegistros_(pastasDosRegistros)
        , apresentacao_(apresentacao)
        , parada_([this] { apresentacao_.Avisar("quorvel-cli: parando...\n"); },
              [this](const std::string& loja) { apresentacao_.Avisar(AvisoNoInseparavel(loja)); })
    {
    }

    int Executar()
    {
        for (std::size_t i = 0; i < lojas_.size(); ++i) {
            atualizacoes_.push_back(std::make_unique<TAtualizacaoDaLoja>(lojas_[i], opcoes_, pastasDosRegistros_,
                parada_, apresentacao_.Observador(),
                [this, i](const ResumoDaAtualizacao& resumo, const FimDaAtualizacao& fim) {
                    apresentacao_.Terminou(i, resumo, fim, atualizacoes_[i]->Arquivo(), parada_.Pedida());
                }));
        }
        TPrazoDoConsole prazo(parada_, [this] {
            // Threads still in the client library (a connect, most often): the process ends
            // without waiting for them or destroying what they use.
            EncerrarAsRestantes();
            std::_Exit(Terminar());
        });
        const TInterrupcaoDoConsole interrupcao([&] {
            parada_.Pedir();
            prazo.Iniciar();
        });
        apresentacao_.Aguardando(parada_.Pedida());
        {
            TFilaDasLojas fila(lojas_.size(), opcoes_.paralelo, [this](std::size_t i) { AtualizarLoja(i); });
            while (!fila.Esperar(std::chrono::seconds(1)))
                apresentacao_.Aguardando(parada_.Pedida());
        }
        EncerrarAsRestantes();
        const int codigo = Terminar();
        // A cancellation still blocked in the client library uses its store's data module: the
        // process ends before they are destroyed.
        EncerrarSeHouverThreadsSoltas(codigo);
        return codigo;
    }

private:
    // On a thread of the queue.
    void AtualizarLoja(std::size_t i)
    {
        // After a Ctrl+C nothing more begins; what did not is ended as stopped at the end.
        if (parada_.Pedida())
            return;
        apresentacao_.Comecou(i);
        atualizacoes_[i]->Executar();
    }

    // The stores not ended yet end as stopped: those never begun, or those whose thread a stop
    // does not reach in time.
    void EncerrarAsRestantes()
    {
        for (const auto& atualizacao : atualizacoes_)
            atualizacao->EncerrarComoParada();
    }

    int Terminar()
    {
        std::call_once(terminou_, [this] { codigo_ = apresentacao_.Terminar(); });
        return codigo_;
    }

    const OpcoesDoConsole& opcoes_;
    const std::vector<LojaDoConsole>& lojas_;
    const std::vector<std::filesystem::path>& pastasDosRegistros_;
    TApresentacaoNoConsole& apresentacao_;
    // Before the stores, which it reaches until they go.
    TParadaDasAtualizacoes parada_;
    std::vector<std::unique_ptr<TAtualizacaoDaLoja>> atualizacoes_;
    std::once_flag terminou_;
    int codigo_ = CodigoDeSaida::Concluida;
};

} // namespace

int ExecutarAsLojas(const OpcoesDoConsole& opcoes, const std::vector<LojaDoConsole>& lojas,
    const std::vector<std::filesystem::path>& pastasDosRegistros, TApresentacaoNoConsole& apresentacao)
{
    return TAtualizacoesNoConsole(opcoes, lojas, pastasDosRegistros, apresentacao).Executar();
}
