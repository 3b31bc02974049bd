#pragma once

#include "DesfechoDaAtualizacao.h"
#include "ResumoDaAtualizacao.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the end of a run leaves: the exit status that tells it, and its record's file or why no
// folder took it.
struct FimDaAtualizacao {
    int codigoDeSaida = CodigoDeSaida::Erro;
    std::optional<std::filesystem::path> registro;
    std::string falhaDoRegistro;
};

// The end of a run, the same for the window and the console: how it ended and its error go into
// its record, which is written to the first of pastas that takes it (a preview leaves none). A
// preview in which a table failed did not complete, for its exit status.
FimDaAtualizacao EncerrarAtualizacao(ResumoDaAtualizacao& resumo, DesfechoDaAtualizacao desfecho,
    const ErroDaAtualizacao& erro, const std::vector<std::filesystem::path>& pastas);
