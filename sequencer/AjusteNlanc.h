#pragma once

#include "DiarioNlanc.h"
#include "Parada.h"
#include "UDM.h"

#include <cstdint>
#include <optional>
#include <string>

// Sets the movement entry-number counter (nlanc) to the branch's greatest entry number.
class TAjusteNlanc {
public:
    TAjusteNlanc(TDM& dm, std::int32_t filial, const TDiarioNlanc& diario, TParada& parada);

    // False when stopped before anything changed. Raises on the first failing statement; when
    // the new counter cannot be written after the table was emptied, the old rows are put back
    // before the server's error goes up. A till that moved nlanc meanwhile ends it unchanged.
    bool Executar();

    // Once Executar has returned true: the rows nlanc held, and the counter written.
    const ConteudoNlanc& Antigas() const { return antigas_; }
    std::int64_t Novo() const { return novo_; }

private:
    ConteudoNlanc Ler(const std::string& sql);

    TDM& dm_;
    std::int32_t filial_;
    const TDiarioNlanc& diario_;
    TParada& parada_;
    ConteudoNlanc antigas_;
    std::int64_t novo_ = 0;
};

// The branch's greatest entry number, as the adjustment asks for it.
std::string ConsultaDoMaiorNumlanc(std::int32_t filial);

ConteudoNlanc ConteudoDe(const ResultRows& linhas);

// nlanc as one value for a report: its nlanc_id when it has one row; every row otherwise;
// nothing when empty.
std::optional<std::string> ValorDaNlanc(const ConteudoNlanc& conteudo);

// Acts on the journals that interrupted adjustments of this database left behind: puts the old
// rows back when nlanc is empty, and otherwise keeps the journal aside. A journal of another
// database, or of these words written on another server (as that server told it), stays as it
// is and is named, as is an unreadable file whose name is not this database's. What happened,
// for the technician; nothing when there was nothing to tell. Raises ErroGeral, before anything
// is acted on, when an unreadable file has this database's journal's name. Call it holding the
// update lock.
std::optional<std::string> RecuperarAjusteInterrompido(TDM& dm, const TDiarioNlanc& diario);

// At start-up: the same, unless another run holds the update lock (its end, or the next run,
// decides then). Sends nothing when no journal is this database's.
std::optional<std::string> RecuperarAjusteNaAbertura(TDM& dm, const TDiarioNlanc& diario);
