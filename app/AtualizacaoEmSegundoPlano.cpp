#include "AtualizacaoEmSegundoPlano.h"

TAtualizacaoEmSegundoPlano::TAtualizacaoEmSegundoPlano(
    TDM& dm, std::int32_t filial, OpcaoNlanc nlanc, const std::filesystem::path& diarioNlanc)
    : atualizacao_(dm, filial, *this, diarioNlanc)
    , nlanc_(nlanc)
{
}

TAtualizacaoEmSegundoPlano::~TAtualizacaoEmSegundoPlano()
{
    PedirParada();
    Aguardar();
}

void TAtualizacaoEmSegundoPlano::Iniciar()
{
    thread_.reset(QThread::create([this] { Executar(); }));
    thread_->start();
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

void TAtualizacaoEmSegundoPlano::Executar()
{
    try {
        const ResultadoDaAtualizacao resultado = atualizacao_.Executar(nlanc_);
        QStringList naoEncontradas;
        for (const auto& nome : resultado.NaoEncontradas)
            naoEncontradas << QString::fromStdString(nome);
        emit Terminou(resultado.concluida ? Desfecho::Concluida : Desfecho::Parada, naoEncontradas, {});
    } catch (const std::exception& e) {
        emit Terminou(Desfecho::Falhou, {}, QString::fromStdString(e.what()));
    }
}

void TAtualizacaoEmSegundoPlano::Linha(const std::string& texto)
{
    emit LinhaRegistrada(QString::fromStdString(texto));
}

void TAtualizacaoEmSegundoPlano::Progresso(std::size_t n, std::size_t total)
{
    emit ProgressoMudou(static_cast<int>(n), static_cast<int>(total));
}

void TAtualizacaoEmSegundoPlano::Aviso(const std::string& texto)
{
    emit AvisoRecebido(QString::fromStdString(texto));
}
