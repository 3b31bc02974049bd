#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a run reports of each counter, and to whom: the record, the window and the console read
// these without the run itself, its data module or its link.

// What became of one catalogue table in a run, or in a preview.
struct ContadorDaTabela {
    // Mantido: not written, as the new value would have lowered it (PermitirDescer(false)).
    enum class Situacao { Gravado, Previsto, NaoEncontrada, Falhou, Mantido };
    std::string tabela;
    Situacao situacao = Situacao::NaoEncontrada;
    // Where its counter is kept: "sequenciador" or "sequenciador64", and the entry's nome_arquivo.
    std::string sequenciador;
    std::string entrada;
    // What the entry held when the table's reading began ("NULL" for a null); nothing without an entry.
    // For a counter kept, what it held at its check.
    std::optional<std::string> valorAntigo;
    std::int64_t valorNovo = 0;
    std::string erro;
};

// A counter that a whole number held and that the new value lowers.
bool Desce(const ContadorDaTabela& contador);
// The same for an entry's text as a one-entry select gives it ("\N" for a null).
bool Desce(const std::optional<std::string>& antigo, std::int64_t novo);

// A run's or a preview's counters as its totals count them, in the preview and in a folder's
// lines alike: the values that change (or would), those that go down, the tables not found and
// those that failed. A counter kept is none of these.
struct ContagemDosContadores {
    std::size_t mudam = 0;
    std::size_t descem = 0;
    std::size_t naoEncontradas = 0;
    std::size_t comErro = 0;
};
ContagemDosContadores ContarContadores(const std::vector<ContadorDaTabela>& tabelas);

// nlanc before the adjustment, and the branch's greatest entry number it takes.
struct ContadorNlanc {
    std::optional<std::string> valorAntigo; // nothing when nlanc was empty
    std::int64_t valorNovo = 0;
    std::string erro; // a preview that could not read it
};

// What a run reports while it works. Called on the thread that runs it.
class TObservadorDaAtualizacao {
public:
    virtual ~TObservadorDaAtualizacao() = default;
    // One line of the run log; an empty line separates entries.
    virtual void Anotar(const std::string& texto) = 0;
    // Before table n (1-based) of total.
    virtual void Progresso(std::size_t n, std::size_t total) = 0;
    // Something the technician must read apart from the log: an interrupted NLanc adjustment
    // found and acted on.
    virtual void Aviso(const std::string& texto) = 0;
    // For the run's record and report: each table once it is settled, and nlanc once adjusted.
    virtual void Tabela(const ContadorDaTabela&) {}
    virtual void Nlanc(const ContadorNlanc&) {}
};

enum class OpcaoNlanc {
    NaoAjustar, // "Atualizar NLanc" not ticked
    Ajustar,    // ticked and confirmed
    Cancelada,  // ticked and not confirmed
};
