#pragma once

#include "UDM.h"

// One run at a time per database, from any PC: a lock on the server, named after the
// database, held by the session that runs. The server drops it when that session ends.
class TTravaDaAtualizacao {
public:
    explicit TTravaDaAtualizacao(TDM& dm) : dm_(dm) {}
    ~TTravaDaAtualizacao() { Liberar(); }
    TTravaDaAtualizacao(const TTravaDaAtualizacao&) = delete;
    TTravaDaAtualizacao& operator=(const TTravaDaAtualizacao&) = delete;

    // True when taken; false at once when another session holds it.
    bool Tentar();
    // Raises ErroGeral(kOutraAtualizacaoEmAndamento) when another session holds it.
    void Adquirir();
    void Liberar() noexcept;

private:
    TDM& dm_;
    bool minha_ = false;
};

extern const char* const kOutraAtualizacaoEmAndamento;
