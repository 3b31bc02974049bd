#include "AtualizacaoEmSegundoPlano.h"

#include "ExecucaoDaAtualizacao.h"
#include "FimDaAtualizacao.h"
#include "ThreadDaJanela.h"

TAtualizacaoEmSegundoPlano::TAtualizacaoEmSegundoPlano(
    TDM& dm, std::int32_t filial, OpcaoNlanc nlanc, const TDiarioNlanc& diarioNlanc)
    : coletor_(this)
    , atualizacao_(dm, filial, coletor_, diarioNlanc)
    , nlanc_(nlanc)
{
    coletor_.resumo.filial = filial;
    coletor_.resumo.nlanc = nlanc;
}

void TAtualizacaoEmSegundoPlano::RegistrarEm(ResumoDaAtualizacao inicio, std::vector<std::filesystem::path> pastas)
{
    inicio.filial = coletor_.resumo.filial;
    inicio.nlanc = nlanc_;
    coletor_.resumo = std::move(inicio);
    pastasDosRegistros_ = std::move(pastas);
}

TAtualizacaoEmSegundoPlano::~TAtualizacaoEmSegundoPlano()
{
    PedirParada();
    Aguardar();
}

void TAtualizacaoEmSegundoPlano::Iniciar()
{
    Comecar(false);
}

void TAtualizacaoEmSegundoPlano::IniciarPrevia()
{
    coletor_.resumo.previa = true;
    Comecar(true);
}

void TAtualizacaoEmSegundoPlano::Comecar(bool previa)
{
    thread_ = IniciarThread([this, previa] { Executar(previa); });
}

void TAtualizacaoEmSegundoPlano::PedirParada()
{
    if (thread_ && thread_->isRunning())
        atualizacao_.Parar();
}

void TAtualizacaoEmSegundoPlano::Aguardar()
{
    if (thread_)
        thread_->wait();
}

void TAtualizacaoEmSegundoPlano::Executar(bool previa)
{
    const ExecucaoDaAtualizacao execucao = ExecutarAtualizacao(atualizacao_, previa, nlanc_);
    QStringList naoEncontradas;
    for (const auto& nome : execucao.naoEncontradas)
        naoEncontradas << QString::fromStdString(nome);
    // The record is written here, off the window's thread; one that cannot be written does not
    // change the run, and the window's texts stay as they are: there is nowhere to say it.
    EncerrarAtualizacao(coletor_.resumo, execucao.desfecho, execucao.erro, pastasDosRegistros_);
    // Here too, so that the window's thread, which destroys the run, never waits for a
    // cancellation's connect.
    atualizacao_.AguardarCancelamento();
    emit Terminou(execucao.desfecho, naoEncontradas, QString::fromStdString(execucao.erro.mensagem));
}

void TAtualizacaoEmSegundoPlano::Anotar(const std::string& texto)
{
    emit LinhaAnotada(QString::fromStdString(texto));
}

void TAtualizacaoEmSegundoPlano::Progresso(std::size_t n, std::size_t total)
{
    emit ProgressoMudou(static_cast<int>(n), static_cast<int>(total));
}

void TAtualizacaoEmSegundoPlano::Aviso(const std::string& texto)
{
    emit AvisoRecebido(QString::fromStdString(texto));
}
