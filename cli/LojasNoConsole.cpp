#include "LojasNoConsole.h"

#include "AtualizacaoDaLoja.h"
#include "FilaDasLojas.h"
#include "InterrupcaoDoConsole.h"
#include "LinhaDeProgresso.h"
#include "Parada.h"
#include "ParadaDoConsole.h"
#include "PrazoDoConsole.h"
#include "RelatorioHtml.h"
#include "RelatorioJson.h"
#include "TextoDasLojas.h"
#include "Utf8DoCaminho.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>

namespace {

using Relogio = std::chrono::steady_clock;

class TLojasNoConsole {
public:
    TLojasNoConsole(const OpcoesDoConsole& opcoes, const std::vector<LojaDoConsole>& lojas, std::ostream& saida,
        std::ostream& erros, bool comProgresso, const std::vector<std::filesystem::path>& pastasDosRegistros);

    int Executar();

private:
    // On a thread of the queue.
    void AtualizarLoja(std::size_t i);
    // Under store i's lock, once it has ended, from whichever thread ended it.
    void AoEncerrar(std::size_t i, const ResumoDaAtualizacao& resumo, const FimDaAtualizacao& fim);
    // The stores not ended yet end as stopped: those never begun, or those whose thread a stop
    // does not reach in time.
    void EncerrarAsRestantes();
    // The table, once; the exit status.
    int Terminar();
    // The --relatorio page; a page that cannot be written is said on stderr, and the stores'
    // exit status stays theirs.
    void GravarRelatorio(const std::filesystem::path& pagina, const std::vector<FimDaLoja>& fins);
    std::string Progresso();

    const OpcoesDoConsole& opcoes_;
    const std::vector<LojaDoConsole>& lojas_;
    std::ostream& saida_;
    std::ostream& erros_;
    // The stores' lines: the JSON lines have the standard output to themselves.
    std::ostream& linhas_;
    std::vector<std::filesystem::path> pastasDosRegistros_;

    // What the stores' threads, the Ctrl+C thread and the end share.
    std::mutex mutex_;
    TLinhaDeProgresso progresso_;
    // Before the stores, which it reaches until they go.
    TParadaDoConsole parada_;
    std::vector<std::optional<Relogio::time_point>> inicios_;
    std::vector<std::optional<FimDaLoja>> fins_;
    std::size_t prontas_ = 0;
    std::size_t falhas_ = 0;

    std::vector<std::unique_ptr<TAtualizacaoDaLoja>> atualizacoes_;
    std::once_flag terminou_;
    int codigo_ = CodigoDeSaida::Concluida;
};

TLojasNoConsole::TLojasNoConsole(const OpcoesDoConsole& opcoes, const std::vector<LojaDoConsole>& lojas,
    std::ostream& saida, std::ostream& erros, bool comProgresso,
    const std::vector<std::filesystem::path>& pastasDosRegistros)
    : opcoes_(opcoes)
    , lojas_(lojas)
    , saida_(saida)
    , erros_(erros)
    , linhas_(opcoes.json ? erros : saida)
    , pastasDosRegistros_(pastasDosRegistros)
    , progresso_(erros, comProgresso)
    , parada_([this](const std::string& aviso) {
        std::lock_guard trava(mutex_);
        progresso_.Escrever(erros_, aviso);
    })
    , inicios_(lojas.size())
    , fins_(lojas.size())
{
}

std::string TLojasNoConsole::Progresso()
{
    using std::chrono::milliseconds;
    AndamentoDasLojas andamento;
    andamento.total = lojas_.size();
    andamento.prontas = prontas_;
    andamento.falhas = falhas_;
    andamento.paralelo = opcoes_.paralelo;
    const auto agora = Relogio::now();
    for (std::size_t i = 0; i < lojas_.size(); ++i) {
        if (fins_[i] && !fins_[i]->naoIniciada)
            andamento.duracoes.push_back(fins_[i]->tempo);
        else if (!fins_[i] && inicios_[i])
            andamento.emCurso.push_back(std::chrono::duration_cast<milliseconds>(agora - *inicios_[i]));
        else if (!fins_[i] && !parada_.Pedida())
            ++andamento.porComecar;
    }
    return TextoDoProgresso(andamento);
}

void TLojasNoConsole::AtualizarLoja(std::size_t i)
{
    // After a Ctrl+C nothing more begins; what did not is ended as stopped at the end.
    if (parada_.Pedida())
        return;
    {
        std::lock_guard trava(mutex_);
        inicios_[i] = Relogio::now();
    }
    atualizacoes_[i]->Executar();
}

void TLojasNoConsole::AoEncerrar(std::size_t i, const ResumoDaAtualizacao& resumo, const FimDaAtualizacao& fim)
{
    std::lock_guard trava(mutex_);
    FimDaLoja loja = FimDaLojaDe(resumo, fim, !inicios_[i]);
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
            Utf8DoCaminho(atualizacoes_[i]->Arquivo()), loja.tempo, loja.naoIniciada };
        progresso_.Escrever(saida_, RelatorioJsonEmUmaLinha(resumo, relatorio));
    }
    progresso_.Escrever(linhas_, LinhasDaLoja(loja));
    progresso_.Mostrar(Progresso());
    fins_[i] = std::move(loja);
}

void TLojasNoConsole::EncerrarAsRestantes()
{
    for (const auto& atualizacao : atualizacoes_)
        atualizacao->EncerrarComoParada();
}

void TLojasNoConsole::GravarRelatorio(const std::filesystem::path& pagina, const std::vector<FimDaLoja>& fins)
{
    std::ofstream saida(pagina, std::ios::binary | std::ios::trunc);
    saida << RelatorioHtml(fins, AgoraLocal());
    saida.close();
    if (saida)
        linhas_ << "Relatório em " << Utf8DoCaminho(pagina) << ".\n";
    else
        erros_ << "quorvel-cli: não foi possível gravar o relatório em " << Utf8DoCaminho(pagina) << "\n";
}

int TLojasNoConsole::Terminar()
{
    std::call_once(terminou_, [this] {
        std::lock_guard trava(mutex_);
        progresso_.Apagar();
        std::vector<FimDaLoja> fins;
        std::optional<std::filesystem::path> pasta;
        bool parada = false;
        for (const auto& fim : fins_) {
            fins.push_back(fim.value_or(FimDaLoja {}));
            if (fim && fim->registro)
                pasta = fim->registro->parent_path();
            parada = parada || fins.back().naoIniciada || fins.back().resumo.desfecho == DesfechoDaAtualizacao::Parada;
            // In name order: the first that did not complete tells the exit status.
            if (codigo_ == CodigoDeSaida::Concluida)
                codigo_ = fins.back().codigoDeSaida;
        }
        // A Ctrl+C that stopped a store is the run's end, as it is one store's.
        if (parada)
            codigo_ = CodigoDeSaida::Interrompida;
        linhas_ << QuadroDasLojas(fins);
        if (pasta)
            linhas_ << "Registros em " << Utf8DoCaminho(*pasta) << ".\n";
        if (opcoes_.relatorio)
            GravarRelatorio(*opcoes_.relatorio, fins);
        saida_ << std::flush;
        erros_ << std::flush;
    });
    return codigo_;
}

int TLojasNoConsole::Executar()
{
    for (std::size_t i = 0; i < lojas_.size(); ++i) {
        atualizacoes_.push_back(std::make_unique<TAtualizacaoDaLoja>(lojas_[i],
            opcoes_, pastasDosRegistros_, parada_, nullptr,
            [this, i](const ResumoDaAtualizacao& resumo, const FimDaAtualizacao& fim) { AoEncerrar(i, resumo, fim); }));
    }
    TPrazoDoConsole prazo(parada_, [this] {
        // Threads still in the client library (a connect, most often): the process ends without
        // waiting for them or destroying what they use.
        EncerrarAsRestantes();
        std::_Exit(Terminar());
    });
    const TInterrupcaoDoConsole interrupcao([&] {
        parada_.Pedir();
        prazo.Iniciar();
    });
    {
        std::lock_guard trava(mutex_);
        progresso_.Mostrar(Progresso());
    }
    {
        TFilaDasLojas fila(lojas_.size(), opcoes_.paralelo, [this](std::size_t i) { AtualizarLoja(i); });
        while (!fila.Esperar(std::chrono::seconds(1))) {
            std::lock_guard trava(mutex_);
            progresso_.Mostrar(Progresso());
        }
    }
    EncerrarAsRestantes();
    const int codigo = Terminar();
    // A cancellation still blocked in the client library uses its store's data module: the
    // process ends before they are destroyed.
    EncerrarSeHouverThreadsSoltas(codigo);
    return codigo;
}

} // namespace

int ExecutarLojasNoConsole(const OpcoesDoConsole& opcoes, const std::vector<LojaDoConsole>& lojas, std::ostream& saida,
    std::ostream& erros, bool comProgresso, const std::vector<std::filesystem::path>& pastasDosRegistros)
{
    return TLojasNoConsole(opcoes, lojas, saida, erros, comProgresso, pastasDosRegistros).Executar();
}
