/*
 * Keeps the list of running stores and passes one stop request on to them. Acompanhar and Esquecer
 * bracket a run, and mutex_ keeps a run listed while Pedir or NoInseparavel uses its pointer.
 */
#include "ParadaDoConsole.h"

#include "AtualizacaoDaLoja.h"

#include <algorithm>

TParadaDoConsole::TParadaDoConsole(std::function<void(const std::string&)> escrever)
    : escrever_(std::move(escrever))
{
}

void TParadaDoConsole::Acompanhar(TAtualizacaoDaLoja& loja, std::string nome)
{
    std::lock_guard trava(mutex_);
    lojas_.push_back({ &loja, std::move(nome) });
}

void TParadaDoConsole::Esquecer(const TAtualizacaoDaLoja& loja)
{
    std::lock_guard trava(mutex_);
    std::erase_if(lojas_, [&](const Loja& l) { return l.atualizacao == &loja; });
}

void TParadaDoConsole::Pedir()
{
    escrever_("quorvel-cli: parando...\n");
    std::lock_guard trava(mutex_);
    pedida_ = true;
    // Every run is told to stop before any notice is written, so slow output delays none of them.
    // escrever_ is called below with mutex_ held and must not call back into this object.
    for (const Loja& loja : lojas_)
        loja.atualizacao->Parar();
    for (const Loja& loja : lojas_) {
        if (loja.atualizacao->NoInseparavel())
            escrever_("quorvel-cli: " + (loja.nome.empty() ? std::string() : loja.nome + ": ")
                + "o ajuste da Nlanc já começou (TRUNCATE e REPLACE) e não pode ser interrompido; "
                  "a parada vem quando ele terminar...\n");
    }
}

bool TParadaDoConsole::NoInseparavel()
{
    std::lock_guard trava(mutex_);
    return std::any_of(lojas_.begin(), lojas_.end(), [](const Loja& l) { return l.atualizacao->NoInseparavel(); });
}
