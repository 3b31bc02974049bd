#include "AtualizacaoNoConsole.h"

#include "AberturaDaAtualizacao.h"
#include "AtualizacaoSequenciador.h"
#include "Configuracao.h"
#include "DiarioNlanc.h"
#include "FilialDaAtualizacao.h"
#include "FimDaAtualizacao.h"
#include "Plataforma.h"
#include "RelatorioJson.h"
#include "ResumoDaAtualizacao.h"
#include "UDM.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

namespace {

// The log lines as the window's memo shows them, one a line, as they come.
class TConsole : public TObservadorDaAtualizacao {
public:
    TConsole(std::ostream& log, std::ostream& erros) : log_(log), erros_(erros) {}
    void Linha(const std::string& texto) override { log_ << texto << '\n' << std::flush; }
    void Progresso(std::size_t, std::size_t) override {}
    void Aviso(const std::string& texto) override { erros_ << "quorvel-cli: aviso: " << texto << '\n' << std::flush; }

private:
    std::ostream& log_;
    std::ostream& erros_;
};

// Passes the run's reports on under the console's lock, which an end that does not wait for the
// run (TPrazoDoConsole) takes too.
class TObservadorTrancado : public TObservadorDaAtualizacao {
public:
    TObservadorTrancado(TObservadorDaAtualizacao& seguinte, std::recursive_mutex& mutex)
        : seguinte_(seguinte)
        , mutex_(mutex)
    {
    }
    void Linha(const std::string& texto) override
    {
        std::lock_guard trava(mutex_);
        seguinte_.Linha(texto);
    }
    void Progresso(std::size_t n, std::size_t total) override
    {
        std::lock_guard trava(mutex_);
        seguinte_.Progresso(n, total);
    }
    void Aviso(const std::string& texto) override
    {
        std::lock_guard trava(mutex_);
        seguinte_.Aviso(texto);
    }
    void Tabela(const ContadorDaTabela& contador) override
    {
        std::lock_guard trava(mutex_);
        seguinte_.Tabela(contador);
    }
    void Nlanc(const ContadorNlanc& contador) override
    {
        std::lock_guard trava(mutex_);
        seguinte_.Nlanc(contador);
    }

private:
    TObservadorDaAtualizacao& seguinte_;
    std::recursive_mutex& mutex_;
};

// After a Ctrl+C the run stops within seconds (its statement cancelled on the server, or its link
// dropped), but a connect that a dead network or name server holds cannot be interrupted. So a
// program not done kAteSair after the Ctrl+C ends through encerrar, as stopped; the NLanc block
// is waited for first however long it takes, and the run then gets a moment to stop by itself.
class TPrazoDoConsole {
public:
    static constexpr std::chrono::milliseconds kAteSair { 3500 };

    TPrazoDoConsole(std::function<bool()> noInseparavel, std::function<void()> encerrar)
        : noInseparavel_(std::move(noInseparavel))
        , encerrar_(std::move(encerrar))
    {
    }
    ~TPrazoDoConsole()
    {
        {
            std::lock_guard trava(mutex_);
            pronto_ = true;
        }
        mudou_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    TPrazoDoConsole(const TPrazoDoConsole&) = delete;
    TPrazoDoConsole& operator=(const TPrazoDoConsole&) = delete;

    // From the Ctrl+C thread; the first call counts.
    void Iniciar()
    {
        std::lock_guard trava(mutex_);
        if (thread_.joinable() || pronto_)
            return;
        thread_ = std::thread([this] { Vigiar(); });
    }

private:
    void Vigiar()
    {
        using Relogio = std::chrono::steady_clock;
        std::unique_lock trava(mutex_);
        auto limite = Relogio::now() + kAteSair;
        bool noBloco = false;
        for (;;) {
            if (mudou_.wait_until(trava, limite, [this] { return pronto_; }))
                return;
            trava.unlock();
            const bool agora = noInseparavel_();
            trava.lock();
            if (agora) {
                noBloco = true;
                limite = Relogio::now() + std::chrono::milliseconds(100);
            } else if (noBloco) {
                noBloco = false;
                limite = Relogio::now() + TParada::kPrazoDoCancelamento;
            } else {
                trava.unlock();
                encerrar_();
                return;
            }
        }
    }

    std::function<bool()> noInseparavel_;
    std::function<void()> encerrar_;
    std::mutex mutex_;
    std::condition_variable mudou_;
    bool pronto_ = false;
    std::thread thread_;
};

// What a Ctrl+C stops: the run once there is one (between tables, or its statement cancelled on
// the server, never inside the NLanc block); before it, the link, since nothing has been written.
class TParadaDoConsole {
public:
    explicit TParadaDoConsole(TDM& dm) : dm_(dm) {}

    void Pedir()
    {
        std::lock_guard trava(mutex_);
        pedida_ = true;
        if (atualizacao_ != nullptr)
            atualizacao_->Parar();
        else if (!depoisDaAtualizacao_)
            dm_.Conexao.cancel();
    }
    bool Pedida() const { return pedida_; }
    // The run is in the NLanc block, which nothing stops.
    bool NoInseparavel()
    {
        std::lock_guard trava(mutex_);
        return atualizacao_ != nullptr && atualizacao_->NoInseparavel();
    }

    void Acompanhar(TAtualizacaoSequenciador& atualizacao)
    {
        std::lock_guard trava(mutex_);
        atualizacao_ = &atualizacao;
        if (pedida_)
            atualizacao.Parar();
    }
    void Terminou()
    {
        std::lock_guard trava(mutex_);
        atualizacao_ = nullptr;
        depoisDaAtualizacao_ = true;
    }

private:
    TDM& dm_;
    std::mutex mutex_;
    std::atomic<bool> pedida_ { false };
    TAtualizacaoSequenciador* atualizacao_ = nullptr;
    bool depoisDaAtualizacao_ = false;
};

// The window's error report adds a full stop where the message needs one.
std::string comPonto(std::string mensagem)
{
    if (!mensagem.empty() && static_cast<unsigned char>(mensagem.back()) > '.')
        mensagem += '.';
    return mensagem;
}

std::string utf8(const std::filesystem::path& caminho)
{
    const std::u8string texto = caminho.u8string();
    return std::string(texto.begin(), texto.end());
}

} // namespace

int ExecutarNoConsole(const OpcoesDoConsole& opcoes, std::ostream& saida, std::ostream& erros,
    const std::vector<std::filesystem::path>& pastasDosRegistros)
{
    std::ostream& log = opcoes.json ? erros : saida;
    // The output and the report: the run's thread writes them, and so does an end that does not
    // wait for that thread.
    std::recursive_mutex mutexDaSaida;
    TConsole console(log, erros);
    TColetorDaAtualizacao coletor(&console);
    TObservadorTrancado observador(coletor, mutexDaSaida);
    ResumoDaAtualizacao& resumo = coletor.resumo;
    resumo.programa = "quorvel-cli";
    resumo.previa = opcoes.previa;
    resumo.nlanc = opcoes.nlanc ? OpcaoNlanc::Ajustar : OpcaoNlanc::NaoAjustar;

    std::atomic<bool> pedida { false };
    bool naAtualizacao = false;
    bool terminou = false;
    const auto fim = [&](DesfechoDaAtualizacao desfecho, const ErroDaAtualizacao& erro) {
        std::lock_guard trava(mutexDaSaida);
        terminou = true;
        // Before the run, a Ctrl+C drops the link, and the statement it cut fails: the stop is
        // what ended it. The run itself tells a stop from an error, which stays an error.
        const bool pelaParada = pedida && !naAtualizacao && desfecho != DesfechoDaAtualizacao::Concluida;
        if (pelaParada) {
            desfecho = DesfechoDaAtualizacao::Parada;
        } else if (!erro.mensagem.empty()) {
            erros << "quorvel-cli: " << comPonto(erro.mensagem) << '\n';
        }
        const FimDaAtualizacao encerrada
            = EncerrarAtualizacao(resumo, desfecho, pelaParada ? ErroDaAtualizacao {} : erro, pastasDosRegistros);
        const int codigo = encerrada.codigoDeSaida;
        if (desfecho == DesfechoDaAtualizacao::Parada)
            erros << "quorvel-cli: parada a pedido (Ctrl+C)\n";

        std::optional<std::string> registro;
        if (resumo.previa) {
            if (desfecho == DesfechoDaAtualizacao::Concluida || desfecho == DesfechoDaAtualizacao::Parada)
                log << TextoDaPrevia(resumo);
        } else {
            if (desfecho == DesfechoDaAtualizacao::Concluida) {
                std::string lista;
                for (const ContadorDaTabela& c : resumo.tabelas) {
                    if (c.situacao == ContadorDaTabela::Situacao::NaoEncontrada)
                        lista += c.tabela + '\n';
                }
                if (!lista.empty())
                    log << "Tabelas não encontradas:\n" << lista;
            }
            // A preview changes nothing and leaves no record.
            if (encerrada.registro) {
                registro = utf8(*encerrada.registro);
                erros << "quorvel-cli: registro em " << *registro << '\n';
            } else {
                erros << "quorvel-cli: aviso: " << encerrada.falhaDoRegistro << '\n';
            }
        }
        if (opcoes.json)
            saida << RelatorioJson(resumo, codigo, registro);
        saida << std::flush;
        erros << std::flush;
        // A cancellation still blocked in the client library uses the data module: the process
        // ends before it is destroyed.
        EncerrarSeHouverThreadsSoltas(codigo);
        return codigo;
    };

    std::filesystem::path ini;
    Configuracao configuracao;
    try {
        ini = opcoes.ini ? *opcoes.ini : DiretorioDoPrograma() / kArquivoIni;
        configuracao = LerConfiguracao(ini);
    } catch (const std::exception& e) {
        return fim(DesfechoDaAtualizacao::NaoIniciada, ErroDe(e));
    }
    resumo.servidor = configuracao.servidor;
    resumo.banco = configuracao.banco;
    resumo.usuario = configuracao.usuario;
    resumo.codFisica = configuracao.codFisica;
    const TDiarioNlanc diario = DiarioNlancDoIni(ini);

    TDM dm(ini);
    TParadaDoConsole parada(dm);
    TPrazoDoConsole prazo([&] { return parada.NoInseparavel(); },
        [&] {
            std::lock_guard trava(mutexDaSaida);
            if (terminou)
                return;
            pedida = true;
            const int codigo = fim(DesfechoDaAtualizacao::Parada, {});
            // The main thread is still in the client library (a connect, most often): the process
            // ends without waiting for it or destroying what it uses.
            std::_Exit(codigo);
        });
    const TInterrupcaoDoConsole interrupcao([&] {
        {
            std::lock_guard trava(mutexDaSaida);
            erros << "quorvel-cli: parando...\n" << std::flush;
        }
        parada.Pedir();
        if (parada.NoInseparavel()) {
            std::lock_guard trava(mutexDaSaida);
            erros << "quorvel-cli: o ajuste da Nlanc já começou (TRUNCATE e REPLACE) e não pode ser interrompido; "
                     "a parada vem quando ele terminar...\n"
                  << std::flush;
        }
        prazo.Iniciar();
    });
    const auto interrompida = [&] { return pedida = parada.Pedida(); };

    // As the window opens: connect, the branch, the listing, a journal left behind.
    std::int32_t filial = 0;
    try {
        if (const auto aviso = AbrirAtualizacao(dm, configuracao.codFisica, diario))
            observador.Aviso(*aviso);
        if (interrompida())
            return fim(DesfechoDaAtualizacao::Parada, {});
        // As "Atualizar" starts.
        filial = FilialParaAtualizacao(dm, configuracao.codFisica, interrompida);
    } catch (const std::exception& e) {
        interrompida();
        return fim(DesfechoAntesDaAtualizacao(e), ErroDe(e));
    }
    {
        std::lock_guard trava(mutexDaSaida);
        resumo.filial = filial;
        naAtualizacao = true;
    }

    TAtualizacaoSequenciador atualizacao(dm, filial, observador, diario);
    // As the window: the settings file may ask for it too.
    atualizacao.UsarModoRapido(opcoes.rapido || configuracao.rapido);
    parada.Acompanhar(atualizacao);
    DesfechoDaAtualizacao desfecho = DesfechoDaAtualizacao::Concluida;
    ErroDaAtualizacao erro;
    try {
        const bool concluida
            = opcoes.previa ? atualizacao.Prever(opcoes.nlanc) : atualizacao.Executar(resumo.nlanc).concluida;
        desfecho = concluida ? DesfechoDaAtualizacao::Concluida : DesfechoDaAtualizacao::Parada;
    } catch (const std::exception& e) {
        // A statement that the Ctrl+C cancelled fails as any other would: that is the stop. An
        // error of the run's own stays an error, also when a Ctrl+C came meanwhile.
        if (atualizacao.Cancelou()) {
            desfecho = DesfechoDaAtualizacao::Parada;
        } else {
            desfecho = DesfechoDaAtualizacao::Falhou;
            erro = ErroDe(e);
        }
    }
    parada.Terminou();
    interrompida();
    return fim(desfecho, erro);
}
