#pragma once

#include "AtualizacaoSequenciador.h"
#include "DesfechoDaAtualizacao.h"

#include <string>
#include <vector>

// How the run itself ended, as the window, the console and the benchmark tell it.
struct ExecucaoDaAtualizacao {
    DesfechoDaAtualizacao desfecho = DesfechoDaAtualizacao::Falhou;
    ErroDaAtualizacao erro;
    // The tables the database lacks, as a run (never a preview) found them.
    std::vector<std::string> naoEncontradas;
};

// The run, or its preview (NLanc's too unless NaoAjustar), to its end; an error does not leave it.
// A statement that the stop cancelled fails as any other would: that is the stop. An error of the
// run's own stays an error, also when a stop was asked at the same time.
ExecucaoDaAtualizacao ExecutarAtualizacao(TAtualizacaoSequenciador& atualizacao, bool previa, OpcaoNlanc nlanc);
