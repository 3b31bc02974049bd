/*
 * Passes one stop request on to every registered run. The list of runs, guarded by mutex_, holds
 * bare pointers, so each run must be forgotten before it is destroyed.
 */
#include "ParadaDasAtualizacoes.h"

#include "VidaDaAtualizacao.h"

#include <algorithm>

TParadaDasAtualizacoes::TParadaDasAtualizacoes(
    std::function<void()> aoPedir, std::function<void(const std::string& nome)> noInseparavel)
    : aoPedir_(std::move(aoPedir))
    , noInseparavel_(std::move(noInseparavel))
{
}

void TParadaDasAtualizacoes::Acompanhar(TVidaDaAtualizacao& vida, std::string nome)
{
    std::lock_guard trava(mutex_);
    vidas_.push_back({ &vida, std::move(nome) });
    // Pedir sets pedida_ under this same lock, so no run slips in between its loop and this test.
    if (pedida_)
        vida.Parar();
}

void TParadaDasAtualizacoes::Esquecer(const TVidaDaAtualizacao& vida)
{
    std::lock_guard trava(mutex_);
    std::erase_if(vidas_, [&](const Acompanhada& a) { return a.vida == &vida; });
}

void TParadaDasAtualizacoes::Pedir()
{
    if (aoPedir_)
        aoPedir_();
    std::lock_guard trava(mutex_);
    pedida_ = true;
    for (const Acompanhada& a : vidas_)
        a.vida->Parar();
    if (!noInseparavel_)
        return;
    for (const Acompanhada& a : vidas_) {
        // Called with mutex_ held: the callback must not call this object's locking methods,
        // Pedida being the exception.
        if (a.vida->NoInseparavel())
            noInseparavel_(a.nome);
    }
}

bool TParadaDasAtualizacoes::NoInseparavel()
{
    std::lock_guard trava(mutex_);
    return std::any_of(vidas_.begin(), vidas_.end(), [](const Acompanhada& a) { return a.vida->NoInseparavel(); });
}
