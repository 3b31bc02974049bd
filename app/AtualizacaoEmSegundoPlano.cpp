/*
 * Runs one update, or its preview, on a separate thread and turns the reports made there into Qt
 * signals. Iniciar starts the thread and Executar does the life's work on it; Anotar, Progresso
 * and Aviso are the life's calls back into this object, each re-emitted with Qt types so that a
 * receiver on the window's thread gets it through its event loop.
 */
#include "AtualizacaoEmSegundoPlano.h"

#include "ThreadDaJanela.h"

TAtualizacaoEmSegundoPlano::TAtualizacaoEmSegundoPlano(TDM& dm, const Configuracao& ini, TDiarioNlanc diario,
    const PedidoDaAtualizacao& pedido, std::vector<std::filesystem::path> pastasDosRegistros,
    TParadaDasAtualizacoes& parada)
    : vida_(std::make_shared<TVidaDaAtualizacao>(dm, ini, std::move(diario), pedido, "janela",
          std::move(pastasDosRegistros), static_cast<TObservadorDaAtualizacao*>(this), parada))
{
}

TAtualizacaoEmSegundoPlano::~TAtualizacaoEmSegundoPlano()
{
    if (thread_ && thread_->isRunning())
        vida_->Parar();
    // The thread's body uses this object and its life, so no member may go before it has ended.
    Aguardar();
}

void TAtualizacaoEmSegundoPlano::Iniciar(std::int32_t filial, OpcaoNlanc nlanc)
{
    vida_->Comecar();
    thread_ = IniciarThread([this, filial, nlanc] { Executar(filial, nlanc); });
}

void TAtualizacaoEmSegundoPlano::Aguardar()
{
    if (thread_)
        thread_->wait();
}

void TAtualizacaoEmSegundoPlano::Executar(std::int32_t filial, OpcaoNlanc nlanc)
{
    const ExecucaoDaAtualizacao execucao = vida_->Executar(filial, nlanc);
    QStringList naoEncontradas;
    for (const auto& nome : execucao.naoEncontradas)
        naoEncontradas << QString::fromStdString(nome);
    // The record is written here, off the window's thread; one that cannot be written does not
    // change the run, and the window's texts stay as they are: there is nowhere to say it.
    vida_->Encerrar(execucao);
    // After Encerrar, so that whoever acts on Terminou finds the life already closed.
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
