#pragma once

#include "Configuracao.h"
#include "DesfechoDaAtualizacao.h"
#include "DiarioNlanc.h"
#include "Erros.h"
#include "UDM.h"

#include <exception>
#include <optional>
#include <string>

// The start of the window and of the console alike: connect with what the settings file held
// (read once, by the caller), the branch, the listing, then an NLanc adjustment left behind is put
// right. Returns what that says. A failure to connect or log in raises ErroSemConexao, with the
// client library's message and number.
std::optional<std::string> AbrirAtualizacao(TDM& dm, const Configuracao& ini, const TDiarioNlanc& diario);

// How a run ended that an error before its first statement (the opening, the branch check) stopped.
DesfechoDaAtualizacao DesfechoAntesDaAtualizacao(const std::exception& erro);
