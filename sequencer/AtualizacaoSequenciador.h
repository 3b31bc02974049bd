#pragma once

#include "ContadoresDaAtualizacao.h"
#include "DiarioNlanc.h"
#include "Erros.h"
#include "LeituraDasEntradas.h"
#include "LeituraEmLote.h"
#include "MotoresDosSequenciadores.h"
#include "Parada.h"
#include "UDM.h"
#include "UltimaChave.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class AutocommitOff;

struct ResultadoDaAtualizacao {
    bool concluida = false; // false when stopped on request
    std::vector<std::string> NaoEncontradas;
};

// The update run: rewrites the sequencer entry of every catalogue table found.
// The first error ends it (each entry is written on its own: those already replaced stay).
// A counter is written only if its entry still holds what it held when the table's reading
// began; one that keeps moving (a till selling) ends the run with a message that says so.
class TAtualizacaoSequenciador {
public:
    TAtualizacaoSequenciador(TDM& dm, std::int32_t filial, TObservadorDaAtualizacao& observador,
        TDiarioNlanc diarioNlanc);

    ResultadoDaAtualizacao Executar(OpcaoNlanc nlanc);

    // The run without writing: each table's new value beside what its entry holds now, through
    // the observer's Progresso, Tabela and Nlanc (nlanc when asked). The run's reading statements,
    // plain reads of the entries and of nlanc, and nothing else: no lock, no journal. A table's
    // error goes with it and the preview goes on. False when stopped.
    bool Prever(bool nlanc);

    // From any thread: stops between tables and cancels the statement in progress,
    // except where the NLanc adjustment has begun to change nlanc.
    void Parar() { parada_.Pedir(); }
    // A statement was cancelled by the stop: what Executar raised is the stop's doing. Otherwise
    // its error is one of its own, even when a stop was asked meanwhile (in the NLanc block, say).
    bool Cancelou() const { return parada_.Cancelou(); }
    // From any thread: the run is where nothing stops it (the NLanc block), and must be waited for.
    bool NoInseparavel() const { return parada_.NoInseparavel(); }

    // Before Executar: the opt-in fast mode. Each table's last key is read through its index
    // where that gives the same value (TUltimaChave), and the run reads every table at once and
    // writes the counters together (TLeituraEmLote, TEscritaEmLote), with the same values, log
    // and records; what a batch cannot settle goes table by table, as without it.
    void UsarModoRapido(bool rapido) { ultimaChave_.UsarModoRapido(rapido); }

    // Before Executar: false keeps every counter that the new value would lower below what its
    // entry holds at the table's check; the run logs and reports it as kept, and goes on.
    void PermitirDescer(bool permitir) { permitirDescer_ = permitir; }

    // Where a counter is kept, and the statement that writes it.
    struct Entrada {
        std::string tabela;
        std::string nome;
        std::string replace;
    };
    // What the entries held before a table's reading began; nothing for an entry not there.
    using Leitura = std::vector<std::pair<std::string, std::optional<std::string>>>;

    // What became of a counter's write.
    enum class Escrita { EntradaMudou, Gravada, Mantida };

    // Writes a PAF table's value where UsaSequenciador64 says, in a transaction of the session
    // that semAutocommit holds; false when its entry moved.
    bool GravaSequenciaPaf(
        AutocommitOff& semAutocommit, const std::string& Tabela, const std::string& Valor, const Leitura& antes);
    bool UsaSequenciador64();
    bool ExisteSequenciador64();
    bool Sequenciador64SemPaf();

    // Readings of a table before the run gives up on it.
    static constexpr int kTentativas = 3;

private:
    bool AjustarNlanc(OpcaoNlanc nlanc);
    void RecuperarNlanc();
    // Every catalogue table in order, with its progress, until a stop is asked or passo returns
    // false; false then.
    bool PercorrerTabelas(const std::function<bool(const std::string& Tabela, bool em64)>& passo);
    // Where a table's counter goes; for a PAF table the sequencer's layout decides, asked then.
    Entrada Destino(const std::string& Tabela, bool em64);
    // The writing steps take the run's session without autocommit: each counter's check and
    // write are a transaction of it.
    void AtualizarTabela(
        AutocommitOff& semAutocommit, const std::string& Tabela, bool em64, ResultadoDaAtualizacao& resultado);
    // Its readings and write, from the given try on.
    void GravarTabela(AutocommitOff& semAutocommit, const std::string& Tabela, bool em64, int primeiraTentativa);
    // AtualizarTabela, or from a later try GravarTabela; a table's error goes to the record first.
    void AtualizarOuAnotarFalha(AutocommitOff& semAutocommit, const std::string& Tabela, bool em64,
        ResultadoDaAtualizacao& resultado, int primeiraTentativa = 0);

    // The fast mode's walk over the tables: every table read at once, then the counters of each
    // run of tables that the readings settle written together; a table they leave open, or whose
    // batch fails, goes through AtualizarOuAnotarFalha. False when stopped.
    bool AtualizarEmLote(AutocommitOff& semAutocommit, ResultadoDaAtualizacao& resultado);
    // A table that the batched readings settle: not found, or its value and where it goes.
    struct Assentada {
        std::size_t posicao;
        std::string tabela;
        Entrada entrada;
        std::optional<std::string> antes;
        std::optional<std::int64_t> valor; // nothing for a table not found
        // Kept rather than lowered: its check only, no write.
        bool manter = false;
        // Its sequencer table keeps a write that a batch would roll back: written on its own.
        bool semLote = false;
    };
    // The tables from posicao on that the readings settle and that go in one batch: none when
    // the first is left to its own statements, only it when it must be written alone.
    std::vector<Assentada> ProximoLote(
        std::size_t posicao, const std::vector<TLeituraEmLote::Tabela>& lidas, const TLeituraEmLote& leitura);
    std::optional<Assentada> Assentar(
        std::size_t posicao, const TLeituraEmLote::Tabela& lida, const TLeituraEmLote& leitura);
    // The counters of the settled tables, from the first, up to one whose entry moved: how many
    // were written, or nothing when the batch wrote none and must go table by table.
    std::optional<std::size_t> GravarJuntas(AutocommitOff& semAutocommit, const std::vector<Assentada>& lote);
    // What the run says of a table settled and, with a value, written or kept.
    void Anunciar(const Assentada& assentada, ResultadoDaAtualizacao& resultado);
    // A settled table whose counter goes alone, with its batched reading: false when its entry
    // moved since, and the table must be read again.
    bool GravarSemLote(AutocommitOff& semAutocommit, const Assentada& assentada);
    // The log's three lines and the record's entry of a counter written or kept.
    void AnunciarGravada(const std::string& Tabela, Escrita escrita, const Entrada& entrada,
        const std::optional<std::string>& antes, std::int64_t valor);
    // The table at that position alone, with its progress.
    void AtualizarSozinha(
        AutocommitOff& semAutocommit, std::size_t posicao, ResultadoDaAtualizacao& resultado, int primeiraTentativa);
    void PreverTabela(const std::string& Tabela, bool em64);
    void PreverNlanc();
    Escrita GravarSeNaoMudou(
        AutocommitOff& semAutocommit, const Entrada& entrada, std::int64_t valor, const Leitura& antes);
    // A write that the server fitted to its column, on a table that keeps it: the entry is given
    // back what it held (or removed, when it was not there) and the error says so.
    [[noreturn]] void ReporValorAntigo(
        const Entrada& entrada, const std::optional<std::string>& antes, const ErroDoServidor& ajuste);
    bool Manter(const std::optional<std::string>& atual, std::int64_t valor) const;
    Leitura EntradasDoInicio(const std::vector<Entrada>& entradas);
    Leitura LerEntradas(const std::vector<Entrada>& entradas);
    std::optional<std::string> LerEntrada(const Entrada& entrada, const char* modo);
    void Anotar(const std::string& linha) { observador_.Anotar(linha); }

    TDM& dm_;
    std::int32_t filial_;
    TObservadorDaAtualizacao& observador_;
    TUltimaChave ultimaChave_;
    TDiarioNlanc diario_;
    TParada parada_;
    TLeituraDasEntradas entradas_;
    TMotoresDosSequenciadores motores_;
    bool permitirDescer_ = true;
    // The entry that the last successful GravarSeNaoMudou wrote.
    Entrada gravada_;
};
