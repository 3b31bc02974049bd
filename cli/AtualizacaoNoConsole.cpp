#include "AtualizacaoNoConsole.h"

#include "AtualizacoesNoConsole.h"
#include "RelatorioJson.h"
#include "Utf8DoCaminho.h"

#include <chrono>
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

// One store: its run log as it comes, then its end.
class TUmaLojaNoConsole : public TApresentacaoNoConsole {
public:
    TUmaLojaNoConsole(const OpcoesDoConsole& opcoes, std::ostream& saida, std::ostream& erros)
        : opcoes_(opcoes)
        , saida_(saida)
        , erros_(erros)
        , console_(opcoes.json ? erros : saida, erros, mutex_)
    {
    }

    TObservadorDaAtualizacao* Observador() override { return &console_; }
    void Avisar(const std::string& aviso) override
    {
        std::lock_guard trava(mutex_);
        erros_ << aviso << std::flush;
    }
    void Comecou(std::size_t) override {}
    void Terminou(std::size_t, const ResumoDaAtualizacao& resumo, const FimDaAtualizacao& fim,
        const std::filesystem::path& arquivo, bool) override
    {
        std::lock_guard trava(mutex_);
        FimDoRelatorio relatorio;
        relatorio.arquivo = Utf8DoCaminho(arquivo);
        relatorio.duracao = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio_);
        ImprimirFim(opcoes_, resumo, fim, relatorio, saida_, erros_);
        codigo_ = fim.codigoDeSaida;
    }
    void Aguardando(bool) override {}
    int Terminar() override
    {
        std::lock_guard trava(mutex_);
        return codigo_;
    }

private:
    const OpcoesDoConsole& opcoes_;
    std::ostream& saida_;
    std::ostream& erros_;
    // The output: the run's thread writes it, and so do the Ctrl+C thread and an end that does
    // not wait for the run.
    std::mutex mutex_;
    TConsole console_;
    const std::chrono::steady_clock::time_point inicio_ = std::chrono::steady_clock::now();
    int codigo_ = CodigoDeSaida::Erro;
};

} // namespace

int ExecutarNoConsole(const OpcoesDoConsole& opcoes, std::ostream& saida, std::ostream& erros,
    const std::vector<std::filesystem::path>& pastasDosRegistros)
{
    TUmaLojaNoConsole apresentacao(opcoes, saida, erros);
    // One store is a folder of one, without a name.
    return ExecutarAsLojas(opcoes, { LojaDoConsole { {}, opcoes.ini } }, pastasDosRegistros, apresentacao);
}
