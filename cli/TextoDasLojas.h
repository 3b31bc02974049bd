#pragma once

#include "DesfechoDaAtualizacao.h"
#include "FimDaAtualizacao.h"
#include "ResumoDaAtualizacao.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A counter kept rather than lowered, as a store's lines tell it.
struct MantidoDaLoja {
    std::string tabela;
    std::optional<std::string> valorAntigo;
    std::int64_t valorNovo = 0;
};

// What a folder's end tells of one store's run: a few figures, not every table's counter, which
// a chain of thousands of stores would hold to its end.
struct ResumoDaLoja {
    std::string loja;
    bool previa = false;
    DesfechoDaAtualizacao desfecho = DesfechoDaAtualizacao::NaoIniciada;
    // Counts only for a store that read a table.
    bool leuTabelas = false;
    // The counters whose value changes (or would), those that go down, and the tables that failed.
    std::size_t mudam = 0;
    std::size_t descem = 0;
    std::size_t comErro = 0;
    std::vector<MantidoDaLoja> mantidos;
    // The run's error, else the first table's that failed, on one line.
    std::string erro;
    std::vector<std::string> avisos;
};

// One store's end as a folder's run tells it.
struct FimDaLoja {
    ResumoDaLoja resumo;
    int codigoDeSaida = CodigoDeSaida::Erro;
    std::chrono::milliseconds tempo {};
    std::optional<std::filesystem::path> registro;
    std::string falhaDoRegistro;
    // A Ctrl+C came before it began: it connected nowhere, and it is no failure.
    bool naoIniciada = false;
};

// A store's end from its run's summary and the end of its run; its time is the caller's.
FimDaLoja FimDaLojaDe(const ResumoDaAtualizacao& resumo, const FimDaAtualizacao& fim, bool naoIniciada);

// "0,04 s", "12,3 s", "2 min 05 s", "1 h 02 min".
std::string TextoDoTempo(std::chrono::milliseconds tempo);

// The lines a store's end gets as it comes: "Centro: concluída, 5 alterados, 1,2 s", the error
// after it ("...: Can't connect to server on ..."); then its notices, one a line. A store not
// begun: "Centro: não iniciada (Ctrl+C antes de começar)".
std::string LinhasDaLoja(const FimDaLoja& fim);

// A store's row of the closing table, in its order: those that did not complete first and those
// not begun last. The counts are empty for a store that read no table, the time for one not begun.
struct LinhaDoQuadro {
    const FimDaLoja* origem;
    std::string loja;
    std::string fim;
    std::optional<std::size_t> mudam, descem, mantidos;
    std::optional<std::chrono::milliseconds> tempo;
    std::string erro;
};
std::vector<LinhaDoQuadro> LinhasDoQuadro(const std::vector<FimDaLoja>& fins);

// "10 lojas: 1 concluída, 1 parada, 8 não iniciadas."
std::string TotaisDasLojas(const std::vector<FimDaLoja>& fins);

// Every store in a table, in LinhasDoQuadro's order, then TotaisDasLojas.
std::string QuadroDasLojas(const std::vector<FimDaLoja>& fins);

// Where a folder's run stands, for its progress line.
struct AndamentoDasLojas {
    std::size_t total = 0;
    std::size_t prontas = 0;
    std::size_t falhas = 0;
    // The stores run at once.
    std::size_t paralelo = 1;
    // The time each store that began and ended took.
    std::vector<std::chrono::milliseconds> duracoes;
    // How long each store running now has run.
    std::vector<std::chrono::milliseconds> emCurso;
    // The stores still to begin (none once a Ctrl+C came).
    std::size_t porComecar = 0;
};

// The time the stores running and those to begin still take, from the times the ended ones took:
// a running store is given what the ended ones that ran longer took beyond its time so far, the
// others what an ended one took on average, shared by the stores at once. Nothing while no store
// has ended, or one runs longer than any that ended (a connect that gets no answer): no
// guess then.
std::optional<std::chrono::milliseconds> TempoQueFalta(const AndamentoDasLojas& andamento);

// "Lojas: 12 de 200 prontas, 1 com falha, faltam cerca de 2 min 10 s", or "..., calculando o
// tempo que falta" while TempoQueFalta has none.
std::string TextoDoProgresso(const AndamentoDasLojas& andamento);
