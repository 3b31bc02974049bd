/*
 * Shows a run over many stores and works out its exit status. ExecutarLojasNoConsole builds the
 * presenter and hands it to ExecutarAsLojas. Comecou and Terminou take a store's index in lojas,
 * which is also its slot in inicios_ and fins_, so the text can come out in order of completion
 * while Terminar still goes through the stores in list order. Threads meet here, so the public
 * methods that print or touch the slots take mutex_ first, and the private ones count on the
 * caller holding it.
 */
#include "LojasNoConsole.h"

#include "AtualizacoesNoConsole.h"
#include "LinhaDeProgresso.h"
#include "RelatorioHtml.h"
#include "RelatorioJson.h"
#include "TextoDasLojas.h"
#include "Utf8DoCaminho.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <ostream>

namespace {

using Relogio = std::chrono::steady_clock;

// A folder's stores: a line per store as it ends, a progress line meanwhile, then the table.
class TLojasNoConsole : public TApresentacaoNoConsole {
public:
    TLojasNoConsole(const OpcoesDoConsole& opcoes, const std::vector<LojaDoConsole>& lojas, std::ostream& saida,
        std::ostream& erros, bool comProgresso);

    // No observer is handed out: what appears on the console comes from the calls below.
    TObservadorDaAtualizacao* Observador() override { return nullptr; }
    void Avisar(const std::string& aviso) override;
    void Comecou(std::size_t i) override;
    void Terminou(std::size_t i, const ResumoDaAtualizacao& resumo, const FimDaAtualizacao& fim,
        const std::filesystem::path& arquivo, bool paradaPedida) override;
    void Aguardando(bool paradaPedida) override;
    // The table; the exit status.
    int Terminar() override;

private:
    // The --relatorio page; a page that cannot be written is said on stderr, and the stores'
    // exit status stays theirs.
    void GravarRelatorio(const std::filesystem::path& pagina, const std::vector<FimDaLoja>& fins);
    std::string Progresso(bool paradaPedida);

    // The options, the stores and the streams are held by reference and must outlive this object;
    // ExecutarLojasNoConsole keeps it on its own stack for that.
    const OpcoesDoConsole& opcoes_;
    const std::vector<LojaDoConsole>& lojas_;
    std::ostream& saida_;
    std::ostream& erros_;
    // The stores' lines: the JSON lines have the standard output to themselves.
    std::ostream& linhas_;

    // What the stores' threads, the Ctrl+C thread and the end share.
    std::mutex mutex_;
    TLinhaDeProgresso progresso_;
    // Empty until Comecou; a slot still empty when Terminou arrives marks a store that never
    // began.
    std::vector<std::optional<Relogio::time_point>> inicios_;
    std::vector<std::optional<FimDaLoja>> fins_;
    // Counts the stores that ended in whatever way, those not begun included, so it can reach the
    // total after a Ctrl+C.
    std::size_t prontas_ = 0;
    std::size_t falhas_ = 0;
};

TLojasNoConsole::TLojasNoConsole(const OpcoesDoConsole& opcoes, const std::vector<LojaDoConsole>& lojas,
    std::ostream& saida, std::ostream& erros, bool comProgresso)
    : opcoes_(opcoes)
    , lojas_(lojas)
    , saida_(saida)
    , erros_(erros)
    , linhas_(opcoes.json ? erros : saida)
    , progresso_(erros, comProgresso)
    , inicios_(lojas.size())
    , fins_(lojas.size())
{
}

void TLojasNoConsole::Avisar(const std::string& aviso)
{
    std::lock_guard trava(mutex_);
    // Notices pass through the progress line's object, the one that knows what stands at the
    // bottom of the terminal.
    progresso_.Escrever(erros_, aviso);
}

void TLojasNoConsole::Aguardando(bool paradaPedida)
{
    std::lock_guard trava(mutex_);
    progresso_.Mostrar(Progresso(paradaPedida));
}

// Call it with mutex_ held, as it reads the counters and both slot vectors. It takes no lock
// itself, since the mutex is not recursive and its callers already own it.
std::string TLojasNoConsole::Progresso(bool paradaPedida)
{
    using std::chrono::milliseconds;
    AndamentoDasLojas andamento;
    andamento.total = lojas_.size();
    andamento.prontas = prontas_;
    andamento.falhas = falhas_;
    andamento.paralelo = opcoes_.paralelo;
    const auto agora = Relogio::now();
    for (std::size_t i = 0; i < lojas_.size(); ++i) {
        // A store that ended without beginning falls into none of the three groups: its zero time
        // would pull the average down. Once a stop is asked, stores with no start are no longer
        // counted as work to come.
        if (fins_[i] && !fins_[i]->naoIniciada)
            andamento.duracoes.push_back(fins_[i]->tempo);
        else if (!fins_[i] && inicios_[i])
            andamento.emCurso.push_back(std::chrono::duration_cast<milliseconds>(agora - *inicios_[i]));
        else if (!fins_[i] && !paradaPedida)
            ++andamento.porComecar;
    }
    return TextoDoProgresso(andamento);
}

void TLojasNoConsole::Comecou(std::size_t i)
{
    std::lock_guard trava(mutex_);
    inicios_[i] = Relogio::now();
}

void TLojasNoConsole::Terminou(std::size_t i, const ResumoDaAtualizacao& resumo, const FimDaAtualizacao& fim,
    const std::filesystem::path& arquivo, bool paradaPedida)
{
    // Held to the end of the method, so a store's JSON line and its text lines are not mixed with
    // another store's.
    std::lock_guard trava(mutex_);
    FimDaLoja loja = FimDaLojaDe(resumo, fim, !inicios_[i]);
    // Without a start there is nothing to measure, and the time stays at the zero FimDaLojaDe gave
    // it.
    if (inicios_[i])
        loja.tempo = std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - *inicios_[i]);
    ++prontas_;
    // A store stopped, or never begun, is no failure of its own.
    if (loja.codigoDeSaida != CodigoDeSaida::Concluida && !loja.naoIniciada
        && resumo.desfecho != DesfechoDaAtualizacao::Parada)
        ++falhas_;
    if (opcoes_.json) {
        FimDoRelatorio relatorio { fim.codigoDeSaida,
            fim.registro ? std::optional(Utf8DoCaminho(*fim.registro)) : std::nullopt,
            Utf8DoCaminho(arquivo), loja.tempo, loja.naoIniciada };
        progresso_.Escrever(saida_, RelatorioJsonEmUmaLinha(resumo, relatorio));
    }
    progresso_.Escrever(linhas_, LinhasDaLoja(loja));
    progresso_.Mostrar(Progresso(paradaPedida));
    fins_[i] = std::move(loja);
}

void TLojasNoConsole::GravarRelatorio(const std::filesystem::path& pagina, const std::vector<FimDaLoja>& fins)
{
    std::ofstream saida(pagina, std::ios::binary | std::ios::trunc);
    saida << RelatorioHtml(fins, AgoraLocal());
    // Closed before the test, because buffered text may reach the disk only now and a full disk
    // would show only then.
    saida.close();
    if (saida)
        linhas_ << "Relatório em " << Utf8DoCaminho(pagina) << ".\n";
    else
        erros_ << "quorvel-cli: não foi possível gravar o relatório em " << Utf8DoCaminho(pagina) << "\n";
}

int TLojasNoConsole::Terminar()
{
    std::lock_guard trava(mutex_);
    progresso_.Apagar();
    std::vector<FimDaLoja> fins;
    std::optional<std::filesystem::path> pasta;
    bool parada = false;
    int codigo = CodigoDeSaida::Concluida;
    for (const auto& fim : fins_) {
        // A slot with no end gets a default FimDaLoja, which keeps one entry per store for the
        // table and the page.
        fins.push_back(fim.value_or(FimDaLoja {}));
        // The last record found names the folder, so one line tells where the records are.
        if (fim && fim->registro)
            pasta = fim->registro->parent_path();
        parada = parada || fins.back().naoIniciada || fins.back().resumo.desfecho == DesfechoDaAtualizacao::Parada;
        // In name order: the first that did not complete tells the exit status.
        if (codigo == CodigoDeSaida::Concluida)
            codigo = fins.back().codigoDeSaida;
    }
    // A Ctrl+C that stopped a store is the run's end, as it is one store's.
    if (parada)
        codigo = CodigoDeSaida::Interrompida;
    linhas_ << QuadroDasLojas(fins);
    if (pasta)
        linhas_ << "Registros em " << Utf8DoCaminho(*pasta) << ".\n";
    if (opcoes_.relatorio)
        GravarRelatorio(*opcoes_.relatorio, fins);
    saida_ << std::flush;
    erros_ << std::flush;
    return codigo;
}

} // namespace

int ExecutarLojasNoConsole(const OpcoesDoConsole& opcoes, const std::vector<LojaDoConsole>& lojas, std::ostream& saida,
    std::ostream& erros, bool comProgresso, const std::vector<std::filesystem::path>& pastasDosRegistros)
{
    TLojasNoConsole apresentacao(opcoes, lojas, saida, erros, comProgresso);
    return ExecutarAsLojas(opcoes, lojas, pastasDosRegistros, apresentacao);
}
