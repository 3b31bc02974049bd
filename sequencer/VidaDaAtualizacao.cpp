/*
 * Takes one run from the opening to its closing record, and lets other threads stop it or end it
 * meanwhile. The caller goes through Abrir, ConferirFilial and Executar in that order and closes
 * with Encerrar, or leaves the whole sequence to DoComecoAoFim. Two locks divide the shared state:
 * mutex_ guards the summary and the end, mutexDaParada_ guards the stop flag and the pointer to
 * the running update. What the run reports goes through the locked observer to the collector,
 * which fills the summary that Encerrar closes.
 */
#include "VidaDaAtualizacao.h"

#include "AberturaDaAtualizacao.h"
#include "FilialDaAtualizacao.h"
#include "ParadaDasAtualizacoes.h"

// Passes the run's reports on under the life's lock, which an end that does not wait for the run
// takes too.
class TVidaDaAtualizacao::TObservadorTrancado : public TObservadorDaAtualizacao {
public:
    TObservadorTrancado(TObservadorDaAtualizacao& seguinte, std::mutex& mutex) : seguinte_(seguinte), mutex_(mutex) {}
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
    std::mutex& mutex_;
};

// The locked observer keeps references to coletor_ and mutex_, so both must stay declared before
// observador_ in the class.
TVidaDaAtualizacao::TVidaDaAtualizacao(TDM& dm, const Configuracao& ini, TDiarioNlanc diario,
    const PedidoDaAtualizacao& pedido, std::string programa, std::vector<std::filesystem::path> pastasDosRegistros,
    TObservadorDaAtualizacao* observador, TParadaDasAtualizacoes& parada, std::string nome, AoEncerrar aoEncerrar)
    : dm_(dm)
    , ini_(ini)
    , diario_(std::move(diario))
    , pedido_(pedido)
    , pastasDosRegistros_(std::move(pastasDosRegistros))
    , aoEncerrar_(std::move(aoEncerrar))
    , coletor_(observador)
    , observador_(std::make_unique<TObservadorTrancado>(coletor_, mutex_))
    , parada_(parada)
{
    ResumoDaAtualizacao& resumo = coletor_.resumo;
    resumo.programa = std::move(programa);
    resumo.loja = nome;
    resumo.previa = pedido.previa;
    resumo.nlanc = pedido.nlanc;
    resumo.servidor = ini.servidor;
    resumo.banco = ini.banco;
    resumo.usuario = ini.usuario;
    resumo.codFisica = ini.codFisica;
    // Registered last, since a stop on another thread may reach this object from here on. nome is
    // moved only now because the summary's loja copied it above.
    parada_.Acompanhar(*this, std::move(nome));
}

TVidaDaAtualizacao::~TVidaDaAtualizacao()
{
    // Done in the body, while the locks and the other members that a stop uses still exist.
    parada_.Esquecer(*this);
}

std::optional<std::string> TVidaDaAtualizacao::Abrir()
{
    return AbrirAtualizacao(dm_, ini_, diario_);
}

std::int32_t TVidaDaAtualizacao::ConferirFilial()
{
    // Both ways out note the connection, so that the record of a failed check also names the
    // server last tried.
    try {
        const std::int32_t filial = FilialParaAtualizacao(dm_, ini_.codFisica, [this] { return Pedida(); });
        AnotarConexaoEmUso();
        return filial;
    } catch (...) {
        AnotarConexaoEmUso();
        throw;
    }
}

void TVidaDaAtualizacao::AnotarConexaoEmUso()
{
    // A check may connect where the opening never could.
    const auto conexao = dm_.ConexaoEmUso();
    // With no connection to name, the summary keeps what the settings file gave.
    if (!conexao)
        return;
    std::lock_guard trava(mutex_);
    coletor_.resumo.servidor = conexao->host;
    coletor_.resumo.banco = conexao->database;
    coletor_.resumo.usuario = conexao->user;
}

void TVidaDaAtualizacao::Comecar()
{
    // From here until Executar has its update, Parar only leaves pedida_ set, and Executar reads
    // it.
    std::lock_guard trava(mutexDaParada_);
    comecou_ = true;
}

ExecucaoDaAtualizacao TVidaDaAtualizacao::Executar(std::int32_t filial, OpcaoNlanc nlanc)
{
    {
        std::lock_guard trava(mutex_);
        coletor_.resumo.filial = filial;
        coletor_.resumo.nlanc = nlanc;
    }
    // Repeated for callers that came straight from the check; a second call changes nothing.
    Comecar();
    TAtualizacaoSequenciador atualizacao(dm_, filial, *observador_, diario_);
    atualizacao.UsarModoRapido(pedido_.rapido);
    atualizacao.PermitirDescer(pedido_.descer);
    {
        // The pointer is set and the flag read under one lock, so no stop falls between them: one
        // asked earlier is seen in pedida_, one asked later finds the pointer.
        std::lock_guard trava(mutexDaParada_);
        atualizacao_ = &atualizacao;
        if (pedida_)
            atualizacao.Parar();
    }
    // It starts as Falhou, so the error branch below has only the error to fill in.
    ExecucaoDaAtualizacao execucao;
    try {
        bool concluida = false;
        if (pedido_.previa) {
            concluida = atualizacao.Prever(nlanc != OpcaoNlanc::NaoAjustar);
        } else {
            ResultadoDaAtualizacao resultado = atualizacao.Executar(nlanc);
            concluida = resultado.concluida;
            execucao.naoEncontradas = std::move(resultado.NaoEncontradas);
        }
        execucao.desfecho = concluida ? DesfechoDaAtualizacao::Concluida : DesfechoDaAtualizacao::Parada;
    } catch (const std::exception& e) {
        // A statement that the stop cancelled fails as any other would: that is the stop. An
        // error of the run's own stays an error, also when a stop was asked at the same time.
        if (atualizacao.Cancelou())
            execucao.desfecho = DesfechoDaAtualizacao::Parada;
        else
            execucao.erro = ErroDe(e);
    }
    {
        // atualizacao is a local about to be destroyed. Parar calls it under this same lock, so it
        // either finishes its call first or finds null.
        std::lock_guard trava(mutexDaParada_);
        atualizacao_ = nullptr;
    }
    return execucao;
}

ExecucaoDaAtualizacao TVidaDaAtualizacao::ConferirEExecutar()
{
    std::int32_t filial = 0;
    try {
        filial = ConferirFilial();
    } catch (const std::exception& e) {
        return AntesDaAtualizacao(e);
    }
    return Executar(filial, pedido_.nlanc);
}

FimDaAtualizacao TVidaDaAtualizacao::DoComecoAoFim()
{
    // Whatever ends it, its link and the branch and listing it read go: a folder's stores would
    // hold every server's otherwise.
    struct Desconectar {
        TDM& dm;
        // Runs after the return expression has been evaluated, so Encerrar has already written the
        // record when the link closes.
        ~Desconectar()
        {
            dm.QFilial.close();
            dm.QSeq.close();
            dm.Conexao.close();
        }
    } desconectar { dm_ };
    try {
        if (const auto aviso = Abrir())
            observador_->Aviso(*aviso);
    } catch (const std::exception& e) {
        return Encerrar(AntesDaAtualizacao(e));
    }
    // The opening may succeed although a stop was asked during it, so the flag is read again
    // before the check.
    if (Pedida())
        return Encerrar(DesfechoDaAtualizacao::Parada, {});
    return Encerrar(ConferirEExecutar());
}

ExecucaoDaAtualizacao TVidaDaAtualizacao::AntesDaAtualizacao(const std::exception& erro) const
{
    if (Pedida())
        return { DesfechoDaAtualizacao::Parada, {}, {} };
    return { DesfechoAntesDaAtualizacao(erro), ErroDe(erro), {} };
}

FimDaAtualizacao TVidaDaAtualizacao::Encerrar(DesfechoDaAtualizacao desfecho, const ErroDaAtualizacao& erro)
{
    // Held through the whole closing, so two threads cannot both write a record. If a stop's
    // deadline ended the run as Parada, the run's thread arriving later with Concluida gets that
    // Parada back.
    std::lock_guard trava(mutex_);
    // Ended already, by a stop that did not wait for the run's thread.
    if (fim_)
        return *fim_;
    fim_ = EncerrarAtualizacao(coletor_.resumo, desfecho, erro, pastasDosRegistros_);
    // Called with mutex_ held: the callback must not call Encerrar or EsquecerContadores, or
    // report through the observer, as each would lock it again.
    if (aoEncerrar_)
        aoEncerrar_(coletor_.resumo, *fim_);
    return *fim_;
}

void TVidaDaAtualizacao::EsquecerContadores()
{
    std::lock_guard trava(mutex_);
    // A new vector is assigned because clear() would keep the old one's memory.
    coletor_.resumo.tabelas = std::vector<ContadorDaTabela>();
}

void TVidaDaAtualizacao::Parar()
{
    std::lock_guard trava(mutexDaParada_);
    pedida_ = true;
    // With an update running, the stop is left to it. Before Comecar the link itself is cancelled.
    // Between the two, the flag alone is enough.
    if (atualizacao_ != nullptr)
        atualizacao_->Parar();
    else if (!comecou_)
        dm_.Conexao.cancel();
}

bool TVidaDaAtualizacao::Pedida() const
{
    std::lock_guard trava(mutexDaParada_);
    return pedida_;
}

bool TVidaDaAtualizacao::NoInseparavel() const
{
    std::lock_guard trava(mutexDaParada_);
    return atualizacao_ != nullptr && atualizacao_->NoInseparavel();
}
