#include "AtualizacaoDaLoja.h"

#include "AberturaDaAtualizacao.h"
#include "AtualizacaoSequenciador.h"
#include "DiarioNlanc.h"
#include "Diretorios.h"
#include "ExecucaoDaAtualizacao.h"
#include "FilialDaAtualizacao.h"
#include "ParadaDoConsole.h"

// Passes the run's reports on under the run's lock, which an end that does not wait for the run
// (EncerrarComoParada) takes too.
class TObservadorTrancado : public TObservadorDaAtualizacao {
public:
    TObservadorTrancado(TObservadorDaAtualizacao& seguinte, std::recursive_mutex& mutex)
        : seguinte_(seguinte)
        , mutex_(mutex)
    {
    }
    void Anotar(const std::string& texto) override
    {
        std::lock_guard trava(mutex_);
        seguinte_.Anotar(texto);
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

// What a stop reaches: the run once there is one; before it, the link, since nothing has been
// written; after it, nothing. Whether one was asked is the console's.
class TParadaDaLoja {
public:
    TParadaDaLoja(TDM& dm, const TParadaDoConsole& console) : dm_(dm), console_(console) {}

    void Pedir()
    {
        std::lock_guard trava(mutex_);
        if (atualizacao_ != nullptr)
            atualizacao_->Parar();
        else if (!comecou_)
            dm_.Conexao.cancel();
    }
    bool NoInseparavel()
    {
        std::lock_guard trava(mutex_);
        return atualizacao_ != nullptr && atualizacao_->NoInseparavel();
    }
    // The run has not begun: what fails now after a stop is the stop's doing.
    bool AntesDaAtualizacao()
    {
        std::lock_guard trava(mutex_);
        return !comecou_;
    }

    void Acompanhar(TAtualizacaoSequenciador& atualizacao)
    {
        std::lock_guard trava(mutex_);
        atualizacao_ = &atualizacao;
        comecou_ = true;
        if (console_.Pedida())
            atualizacao.Parar();
    }
    void Terminou()
    {
        std::lock_guard trava(mutex_);
        atualizacao_ = nullptr;
    }

private:
    TDM& dm_;
    const TParadaDoConsole& console_;
    std::mutex mutex_;
    TAtualizacaoSequenciador* atualizacao_ = nullptr;
    bool comecou_ = false;
};

TAtualizacaoDaLoja::Ini TAtualizacaoDaLoja::LerIni(const LojaDoConsole& loja)
{
    Ini ini;
    try {
        ini.arquivo = loja.ini ? *loja.ini : DiretorioDoPrograma() / kArquivoIni;
        // A file that cannot be read, or has no [ip] section, would give the defaults: another database.
        if (!loja.nome.empty())
            ini.problema = ProblemaDoArquivoIni(ini.arquivo);
        if (ini.problema.empty())
            ini.configuracao = LerConfiguracao(ini.arquivo);
    } catch (const std::exception& e) {
        ini.problema = e.what();
    }
    return ini;
}

TAtualizacaoDaLoja::TAtualizacaoDaLoja(const LojaDoConsole& loja, const OpcoesDoConsole& opcoes,
    std::vector<std::filesystem::path> pastasDosRegistros, TParadaDoConsole& parada, TObservadorDaAtualizacao* observador,
    AoEncerrar aoEncerrar)
    : coletor_(observador)
    , observador_(std::make_unique<TObservadorTrancado>(coletor_, mutex_))
    , aoEncerrar_(std::move(aoEncerrar))
    , pastasDosRegistros_(std::move(pastasDosRegistros))
    , opcoes_(opcoes)
    , loja_(loja)
    , ini_(LerIni(loja))
    , dm_(ini_.arquivo)
    , paradaDoConsole_(parada)
    , parada_(std::make_unique<TParadaDaLoja>(dm_, parada))
{
    ResumoDaAtualizacao& resumo = coletor_.resumo;
    resumo.programa = "quorvel-cli";
    resumo.loja = loja.nome;
    resumo.previa = opcoes.previa;
    resumo.nlanc = opcoes.nlanc ? OpcaoNlanc::Ajustar : OpcaoNlanc::NaoAjustar;
    resumo.servidor = ini_.configuracao.servidor;
    resumo.banco = ini_.configuracao.banco;
    resumo.usuario = ini_.configuracao.usuario;
    resumo.codFisica = ini_.configuracao.codFisica;
    parada.Acompanhar(*this, loja.nome);
}

TAtualizacaoDaLoja::~TAtualizacaoDaLoja()
{
    paradaDoConsole_.Esquecer(*this);
}

void TAtualizacaoDaLoja::Parar()
{
    parada_->Pedir();
}

bool TAtualizacaoDaLoja::NoInseparavel() const
{
    return parada_->NoInseparavel();
}

std::optional<int> TAtualizacaoDaLoja::EncerrarComoParada()
{
    std::lock_guard trava(mutex_);
    if (codigo_)
        return std::nullopt;
    return Fechar(DesfechoDaAtualizacao::Parada, {});
}

int TAtualizacaoDaLoja::Encerrar(DesfechoDaAtualizacao desfecho, const ErroDaAtualizacao& erro)
{
    // Before the run, a Ctrl+C drops the link, and the statement it cut fails: the stop is what
    // ended it. The run itself tells a stop from an error, which stays an error.
    if (paradaDoConsole_.Pedida() && parada_->AntesDaAtualizacao() && desfecho != DesfechoDaAtualizacao::Concluida)
        return Fechar(DesfechoDaAtualizacao::Parada, {});
    return Fechar(desfecho, erro);
}

int TAtualizacaoDaLoja::Fechar(DesfechoDaAtualizacao desfecho, const ErroDaAtualizacao& erro)
{
    std::lock_guard trava(mutex_);
    // Ended already, by a stop that did not wait for this thread.
    if (codigo_)
        return *codigo_;
    const FimDaAtualizacao fim = EncerrarAtualizacao(coletor_.resumo, desfecho, erro, pastasDosRegistros_);
    codigo_ = fim.codigoDeSaida;
    aoEncerrar_(coletor_.resumo, fim);
    return *codigo_;
}

int TAtualizacaoDaLoja::Executar()
{
    // A settings file that cannot be used is told as it is, whatever came meanwhile.
    if (!ini_.problema.empty())
        return Fechar(DesfechoDaAtualizacao::NaoIniciada, { ini_.problema, 0, TipoDoErro::Outro });
    const TDiarioNlanc diario = loja_.nome.empty()
        ? DiarioNlancDoIni(ini_.arquivo)
        : DiarioNlancDoIni(ini_.arquivo).SoDoBanco(ini_.configuracao.servidor, ini_.configuracao.banco);
    const auto interrompida = [this] { return paradaDoConsole_.Pedida(); };
    // Whatever ends it, its link goes: a folder's stores would hold every server's otherwise.
    struct Desconectar {
        TDM& dm;
        ~Desconectar() { dm.Conexao.close(); }
    } desconectar { dm_ };

    // As the window opens: connect, the branch, the listing, a journal left behind.
    std::int32_t filial = 0;
    try {
        if (const auto aviso = AbrirAtualizacao(dm_, ini_.configuracao, diario))
            observador_->Aviso(*aviso);
        if (interrompida())
            return Encerrar(DesfechoDaAtualizacao::Parada, {});
        // As "Atualizar" starts.
        filial = FilialParaAtualizacao(dm_, ini_.configuracao.codFisica, interrompida);
    } catch (const std::exception& e) {
        return Encerrar(DesfechoAntesDaAtualizacao(e), ErroDe(e));
    }
    {
        std::lock_guard trava(mutex_);
        coletor_.resumo.filial = filial;
    }

    TAtualizacaoSequenciador atualizacao(dm_, filial, *observador_, diario);
    // As the window: the settings file may ask for it too.
    atualizacao.UsarModoRapido(opcoes_.rapido || ini_.configuracao.rapido);
    atualizacao.PermitirDescer(!opcoes_.semDescer && ini_.configuracao.descer);
    parada_->Acompanhar(atualizacao);
    const ExecucaoDaAtualizacao execucao = ExecutarAtualizacao(atualizacao, opcoes_.previa, coletor_.resumo.nlanc);
    parada_->Terminou();
    return Encerrar(execucao.desfecho, execucao.erro);
}
