#include "AtualizacaoNoConsole.h"

#include "AtualizacaoDaLoja.h"
#include "InterrupcaoDoConsole.h"
#include "Parada.h"
#include "ParadaDoConsole.h"
#include "PrazoDoConsole.h"
#include "RelatorioJson.h"
#include "Utf8DoCaminho.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <ostream>

namespace {

// The log lines as the window's memo shows them, one a line, as they come.
class TConsole : public TObservadorDaAtualizacao {
public:
    TConsole(std::ostream& log, std::ostream& erros, std::mutex& mutex) : log_(log), erros_(erros), mutex_(mutex) {}
    void Anotar(const std::string& texto) override
    {
        std::lock_guard trava(mutex_);
        log_ << texto << '\n' << std::flush;
    }
    void Progresso(std::size_t, std::size_t) override {}
    void Aviso(const std::string& texto) override
    {
        std::lock_guard trava(mutex_);
        erros_ << "quorvel-cli: aviso: " << texto << '\n' << std::flush;
    }

private:
    std::ostream& log_;
    std::ostream& erros_;
    std::mutex& mutex_;
};

// The window's error report adds a full stop where the message needs one.
std::string comPonto(std::string mensagem)
{
    if (!mensagem.empty() && static_cast<unsigned char>(mensagem.back()) > '.')
        mensagem += '.';
    return mensagem;
}

// What the console prints once the run has ended: its error, the preview or the tables not
// found, where its record went, the JSON report.
void ImprimirFim(const OpcoesDoConsole& opcoes, const ResumoDaAtualizacao& resumo, const FimDaAtualizacao& fim,
    FimDoRelatorio relatorio, std::ostream& saida, std::ostream& erros)
{
    std::ostream& log = opcoes.json ? erros : saida;
    if (!resumo.erro.mensagem.empty())
        erros << "quorvel-cli: " << comPonto(resumo.erro.mensagem) << '\n';
    if (resumo.desfecho == DesfechoDaAtualizacao::Parada)
        erros << "quorvel-cli: parada a pedido (Ctrl+C)\n";

    std::optional<std::string> registro;
    if (resumo.previa) {
        if (resumo.desfecho == DesfechoDaAtualizacao::Concluida || resumo.desfecho == DesfechoDaAtualizacao::Parada)
            log << TextoDaPrevia(resumo);
    } else {
        if (resumo.desfecho == DesfechoDaAtualizacao::Concluida) {
            std::string lista;
            for (const ContadorDaTabela& c : resumo.tabelas) {
                if (c.situacao == ContadorDaTabela::Situacao::NaoEncontrada)
                    lista += c.tabela + '\n';
            }
            if (!lista.empty())
                log << "Tabelas não encontradas:\n" << lista;
        }
        // A preview changes nothing and leaves no record.
        if (fim.registro) {
            registro = Utf8DoCaminho(*fim.registro);
            erros << "quorvel-cli: registro em " << *registro << '\n';
        } else {
            erros << "quorvel-cli: aviso: " << fim.falhaDoRegistro << '\n';
        }
    }
    if (opcoes.json) {
        relatorio.codigoDeSaida = fim.codigoDeSaida;
        relatorio.registro = registro;
        saida << RelatorioJson(resumo, relatorio);
    }
    saida << std::flush;
    erros << std::flush;
}

} // namespace

int ExecutarNoConsole(const OpcoesDoConsole& opcoes, std::ostream& saida, std::ostream& erros,
    const std::vector<std::filesystem::path>& pastasDosRegistros)
{
    const auto inicio = std::chrono::steady_clock::now();
    std::ostream& log = opcoes.json ? erros : saida;
    // The output: the run's thread writes it, and so do the Ctrl+C thread and an end that does
    // not wait for the run.
    std::mutex mutexDaSaida;
    TConsole console(log, erros, mutexDaSaida);
    TParadaDoConsole parada([&](const std::string& aviso) {
        std::lock_guard trava(mutexDaSaida);
        erros << aviso << std::flush;
    });
    std::string arquivo;
    TAtualizacaoDaLoja loja({ {}, opcoes.ini }, opcoes, pastasDosRegistros, parada, &console,
        [&](const ResumoDaAtualizacao& resumo, const FimDaAtualizacao& fim) {
            std::lock_guard trava(mutexDaSaida);
            FimDoRelatorio relatorio;
            relatorio.arquivo = arquivo;
            relatorio.duracao
                = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
            ImprimirFim(opcoes, resumo, fim, relatorio, saida, erros);
            // A cancellation still blocked in the client library uses the data module: the
            // process ends before it is destroyed.
            EncerrarSeHouverThreadsSoltas(fim.codigoDeSaida);
        });
    // Before any other thread: only the end reads it.
    arquivo = Utf8DoCaminho(loja.Arquivo());
    TPrazoDoConsole prazo(parada, [&] {
        // The run's thread is still in the client library (a connect, most often): the process
        // ends without waiting for it or destroying what it uses.
        if (const auto codigo = loja.EncerrarComoParada())
            std::_Exit(*codigo);
    });
    const TInterrupcaoDoConsole interrupcao([&] {
        parada.Pedir();
        prazo.Iniciar();
    });
    return loja.Executar();
}
