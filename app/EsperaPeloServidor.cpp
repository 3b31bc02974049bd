#include "EsperaPeloServidor.h"

#include "Janela.h"
#include "Parada.h"

#include <QEventLoop>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <exception>

namespace {

// Shared with the step's thread, which may outlive the call that started it.
struct Passo {
    std::function<void()> passo;
    std::exception_ptr erro;
};

} // namespace

TEsperaPeloServidor::TEsperaPeloServidor() = default;

TEsperaPeloServidor::~TEsperaPeloServidor()
{
    // The program itself ends without coming here while one runs (EncerrarSeHouverThreadsSoltas).
    for (const auto& thread : soltas_)
        thread->wait();
}

void TEsperaPeloServidor::Executar(
    const QString& servidor, const std::function<void()>& passo, const std::function<void()>& cancelar)
{
    const auto estado = std::make_shared<Passo>();
    estado->passo = passo;
    std::unique_ptr<QThread> thread(QThread::create([estado] {
        const TThreadSolta solta;
        try {
            estado->passo();
        } catch (...) {
            estado->erro = std::current_exception();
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
    laco_ = &espera;
    thread->start();
    mostrar.start(kMsAteOAviso);
    espera.exec();
    laco_ = nullptr;
    emCurso_ = false;
    cancelar_ = {};
    if (abandonada_ && !thread->isFinished()) {
        // Abandoned and still blocked in the client library: the window goes on without it.
        soltas_.push_back(std::move(thread));
        return;
    }
    thread->wait();
    if (estado->erro)
        std::rethrow_exception(estado->erro);
}

void TEsperaPeloServidor::Abandonar()
{
    if (!emCurso_ || abandonada_)
        return;
    abandonada_ = true;
    if (cancelar_)
        cancelar_();
    if (laco_ != nullptr)
        QTimer::singleShot(kMsAteSoltar, laco_, &QEventLoop::quit);
}
