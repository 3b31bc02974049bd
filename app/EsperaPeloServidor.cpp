#include "EsperaPeloServidor.h"

#include "Janela.h"

#include <QEventLoop>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

void TEsperaPeloServidor::Executar(
    const QString& servidor, const std::function<void()>& passo, const std::function<void()>& cancelar)
{
    std::exception_ptr erro;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            passo();
        } catch (...) {
            erro = std::current_exception();
        }
    }));

    QLabel aviso(QStringLiteral("Conectando a %1…").arg(servidor), nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    aviso.setObjectName("AvisoDeConexao");
    aviso.setWindowTitle(QStringLiteral("Quorvel"));
    aviso.setTextFormat(Qt::PlainText);
    aviso.setFont(FonteArial(13));
    aviso.setMargin(12);
    aviso.setFrameStyle(QFrame::Box | QFrame::Plain);
    aviso.adjustSize();
    CentrarNaTela(aviso);

    QEventLoop espera;
    QObject::connect(thread.get(), &QThread::finished, &espera, &QEventLoop::quit);
    QTimer mostrar;
    mostrar.setSingleShot(true);
    QObject::connect(&mostrar, &QTimer::timeout, &aviso, &QWidget::show);
    cancelar_ = cancelar;
    abandonada_ = false;
    emCurso_ = true;
    thread->start();
    mostrar.start(kMsAteOAviso);
    espera.exec();
    thread->wait();
    emCurso_ = false;
    cancelar_ = {};
    if (erro)
        std::rethrow_exception(erro);
}

void TEsperaPeloServidor::Abandonar()
{
    if (!emCurso_ || abandonada_)
        return;
    abandonada_ = true;
    if (cancelar_)
        cancelar_();
}
