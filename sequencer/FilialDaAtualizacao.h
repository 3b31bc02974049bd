#pragma once

#include "Erros.h"
#include "UDM.h"

#include <cstdint>
#include <functional>
#include <string>

// What a run reads before it starts, on a link just made: the branch and the sequencer listing.
void AbrirFilialESequenciador(TDM& dm, const std::string& CodFisica);

// The branch a run works for. A run for an unknown branch would rewrite every counter
// from keys of branch 0, so it is refused before any statement is sent.
// Connects again first when start-up could not open QFilial or the link was lost.
// Raises ErroFilialRecusada when the branch is not found. desistiu, asked before connecting again, ends
// it (with an error nobody is shown) once the window is closing.
std::int32_t FilialParaAtualizacao(
    TDM& dm, const std::string& CodFisica, const std::function<bool()>& desistiu = [] { return false; });

extern const char* const kFilialNaoEncontrada;

// The branch check's refusal, told from its other errors by its type, never by its text.
class ErroFilialRecusada : public ErroGeral {
public:
    ErroFilialRecusada() : ErroGeral(kFilialNaoEncontrada) {}
    ClasseDoErro classe() const override { return { TipoDoErro::FilialRecusada }; }
};
