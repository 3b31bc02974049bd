/*
 * Runs or previews one update from the console and turns however it ends into printed messages, a
 * saved record, an optional JSON report and an exit code. Control goes from reading the settings
 * to connecting, checking the branch and then the sequencer, and each way out passes through one
 * closing lambda. Reports flow from the sequencer into a collector, whose summary that lambda
 * reads, with the console printer behind it. A stop request is kept in a mutex-guarded object that
 * must be told when the run begins and ends, and its flag has to be copied across before closing.
 */
#include "ExecucaoNoConsole.h"

#include "AjusteNlanc.h"
#include "AtualizacaoSequenciador.h"
#include "Configuracao.h"
#include "DiarioNlanc.h"
#include "FilialDaExecucao.h"
#include "Plataforma.h"
#include "RegistroDaExecucao.h"
#include "RelatorioJson.h"
#include "RelatoDaExecucao.h"
#include "UDM.h"

#include <atomic>
#include <mutex>
#include <ostream>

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

// What a Ctrl+C stops: the run once there is one (between tables, or its statement cancelled on
// the server, never inside the NLanc block); before it, the link, since nothing has been written.
class TParadaDoConsole {
public:
    explicit TParadaDoConsole(TDM& dm) : dm_(dm) {}

    void Pedir()
    {
        // Setting the flag and reading the pointer under one lock leaves no gap: a stop racing
        // with Acompanhar is either forwarded here or found there through pedida_.
        std::lock_guard trava(mutex_);
        pedida_ = true;
        if (atualizacao_ != nullptr)
            atualizacao_->Parar();
        else if (!depoisDaExecucao_)
            dm_.Conexao.cancel();
    }
    bool Pedida() const { return pedida_; }

    void Acompanhar(TAtualizacaoSequenciador& atualizacao)
    {
        std::lock_guard trava(mutex_);
        atualizacao_ = &atualizacao;
        // Covers a stop that came after the last check but before the run was attached; otherwise
        // it would have cancelled the link and never reached the sequencer.
        if (pedida_)
            atualizacao.Parar();
    }
    void Terminou()
    {
        std::lock_guard trava(mutex_);
        // The pointer refers to a local of ExecutarNoConsole, so it is cleared before that object
        // is destroyed and a late stop cannot reach it.
        atualizacao_ = nullptr;
        depoisDaExecucao_ = true;
    }

private:
    TDM& dm_;
    std::mutex mutex_;
    std::atomic<bool> pedida_ { false };
    TAtualizacaoSequenciador* atualizacao_ = nullptr;
    // Tells the two null states of atualizacao_ apart: before the run a stop cancels the link,
    // afterwards it leaves the link alone.
    bool depoisDaExecucao_ = false;
};

// The window's error report adds a full stop where the message needs one.
std::string comPonto(std::string mensagem)
{
    // Compares by character code: a final letter or digit sorts above '.' and gets a stop, while
    // '.', '!' or ')' does not. The cast keeps UTF-8 bytes from 0x80 up from counting as negative
    // where char is signed.
    if (!mensagem.empty() && static_cast<unsigned char>(mensagem.back()) > '.')
        mensagem += '.';
    return mensagem;
}

int codigoDe(DesfechoDaExecucao desfecho)
{
    switch (desfecho) {
    case DesfechoDaExecucao::Concluida: return CodigoDeSaida::Concluida;
    case DesfechoDaExecucao::Parada: return CodigoDeSaida::Interrompida;
    case DesfechoDaExecucao::FilialRecusada: return CodigoDeSaida::FilialRecusada;
    case DesfechoDaExecucao::SemConexao: return CodigoDeSaida::SemConexao;
    case DesfechoDaExecucao::Falhou:
    case DesfechoDaExecucao::NaoIniciada: return CodigoDeSaida::Erro;
    }
    return CodigoDeSaida::Erro;
}

std::string utf8(const std::filesystem::path& caminho)
{
    // u8string yields char8_t elements, which std::string does not accept directly, so the bytes
    // are copied one by one.
    const std::u8string texto = caminho.u8string();
    return std::string(texto.begin(), texto.end());
}

} // namespace

int ExecutarNoConsole(const OpcoesDoConsole& opcoes, std::ostream& saida, std::ostream& erros,
    const std::vector<std::filesystem::path>& pastasDosRegistros)
{
    std::ostream& log = opcoes.json ? erros : saida;
    TConsole console(log, erros);
    TColetorDaExecucao coletor(&console);
    RelatoDaExecucao& relato = coletor.relato;
    relato.programa = "quorvel-cli";
    relato.previa = opcoes.previa;
    relato.nlanc = opcoes.nlanc ? OpcaoNlanc::Ajustar : OpcaoNlanc::NaoAjustar;

    bool pedida = false;
    // Depends on pedida being current, so callers run interrompida first once a stop is possible.
    // Example: a stop cuts a statement, the run throws and arrives as Falhou; with pedida true it
    // becomes Parada, the error text is dropped and the code is Interrompida.
    const auto fim = [&](DesfechoDaExecucao desfecho, const std::string& erro) {
        // A cancelled statement fails like any other; the stop is what ended it.
        if (pedida && desfecho != DesfechoDaExecucao::Concluida) {
            desfecho = DesfechoDaExecucao::Parada;
        } else if (!erro.empty()) {
            relato.erro = erro;
            erros << "quorvel-cli: " << comPonto(erro) << '\n';
        }
        relato.desfecho = desfecho;
        int codigo = codigoDe(desfecho);
        if (desfecho == DesfechoDaExecucao::Parada)
            erros << "quorvel-cli: parada a pedido (Ctrl+C)\n";

        std::optional<std::string> registro;
        if (relato.previa) {
            // A preview can complete although a table failed. With one table Falhou, the outcome
            // stays Concluida and the preview is still printed, but the exit code becomes Erro; a
            // stopped preview keeps its own code.
            for (const ContadorDaTabela& c : relato.tabelas) {
                if (c.situacao == ContadorDaTabela::Situacao::Falhou && codigo == CodigoDeSaida::Concluida)
                    codigo = CodigoDeSaida::Erro;
            }
            if (desfecho == DesfechoDaExecucao::Concluida || desfecho == DesfechoDaExecucao::Parada)
                log << TextoDaPrevia(relato);
        } else {
            if (desfecho == DesfechoDaExecucao::Concluida) {
                std::string lista;
                for (const ContadorDaTabela& c : relato.tabelas) {
                    if (c.situacao == ContadorDaTabela::Situacao::NaoEncontrada)
                        lista += c.tabela + '\n';
                }
                if (!lista.empty())
                    log << "Tabelas não encontradas:\n" << lista;
            }
            // A preview changes nothing and leaves no record.
            try {
                // A record that cannot be written costs a warning and leaves registro empty; the
                // exit code stays that of the run.
                registro = utf8(GravarRegistro(relato, pastasDosRegistros));
                erros << "quorvel-cli: registro em " << *registro << '\n';
            } catch (const std::exception& e) {
                erros << "quorvel-cli: aviso: " << e.what() << '\n';
            }
        }
        if (opcoes.json)
            saida << RelatorioJson(relato, codigo, registro);
        saida << std::flush;
        erros << std::flush;
        return codigo;
    };

    std::filesystem::path ini;
    Configuracao configuracao;
    // Failing here still closes through fim, which needs just the summary and the streams, not a
    // connection.
    try {
        ini = opcoes.ini ? *opcoes.ini : DiretorioDoPrograma() / kArquivoIni;
        configuracao = LerConfiguracao(ini);
    } catch (const std::exception& e) {
        return fim(DesfechoDaExecucao::NaoIniciada, e.what());
    }
    relato.servidor = configuracao.servidor;
    relato.banco = configuracao.banco;
    relato.usuario = configuracao.usuario;
    relato.codFisica = configuracao.codFisica;
    const TDiarioNlanc diario = DiarioNlancDoIni(ini);

    TDM dm(ini);
    TParadaDoConsole parada(dm);
    // Declared after parada, so it is destroyed first and its callback does not outlive the object
    // it uses.
    const TInterrupcaoDoConsole interrupcao([&] {
        erros << "quorvel-cli: parando...\n" << std::flush;
        parada.Pedir();
    });
    const auto interrompida = [&] { return pedida = parada.Pedida(); };

    // As the window opens: connect, the branch, the listing, a journal left behind.
    try {
        // Has its own try block so that any failure to connect is reported as SemConexao, apart
        // from the later opening steps.
        dm.ConectarPeloIni();
    } catch (const std::exception& e) {
        interrompida();
        return fim(DesfechoDaExecucao::SemConexao, e.what());
    }
    std::int32_t filial = 0;
    try {
        dm.AbreFilial(configuracao.codFisica);
        dm.AbreSequenciador(true);
        if (const auto aviso = RecuperarAjusteNaAbertura(dm, diario))
            coletor.Aviso(*aviso);
        if (interrompida())
            return fim(DesfechoDaExecucao::Parada, {});
        // As "Atualizar" starts.
        filial = FilialParaExecucao(dm, configuracao.codFisica, interrompida);
    } catch (const std::exception& e) {
        interrompida();
        // The refused branch is recognised by its exact message text; if the thrown wording
        // differed from the constant, the exit code would change to that of NaoIniciada.
        return fim(std::string(e.what()) == kFilialNaoEncontrada ? DesfechoDaExecucao::FilialRecusada
                                                                 : DesfechoDaExecucao::NaoIniciada,
            e.what());
    }
    relato.filial = filial;

    TAtualizacaoSequenciador atualizacao(dm, filial, coletor, diario);
    // As the window: the settings file may ask for it too.
    atualizacao.UsarModoRapido(opcoes.rapido || configuracao.rapido);
    parada.Acompanhar(atualizacao);
    DesfechoDaExecucao desfecho = DesfechoDaExecucao::Concluida;
    std::string erro;
    try {
        const bool concluida
            = opcoes.previa ? atualizacao.Prever(opcoes.nlanc) : atualizacao.Executar(relato.nlanc).concluida;
        desfecho = concluida ? DesfechoDaExecucao::Concluida : DesfechoDaExecucao::Parada;
    } catch (const std::exception& e) {
        desfecho = DesfechoDaExecucao::Falhou;
        erro = e.what();
    }
    // Detaches the run before the final flag reading. A stop arriving this late leaves a completed
    // run as Concluida, because fim overrides other outcomes alone.
    parada.Terminou();
    interrompida();
    return fim(desfecho, erro);
}
