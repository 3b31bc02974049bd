/*
 * Keeps the step in progress in emCurso_ and moves it out exactly once, through Encerrar:
 * PassoTerminou does so when the thread finishes, Soltar when the grace time begun by Abandonar
 * runs out first. Whichever comes first calls depois; a step released by Soltar waits in soltos_
 * until its thread ends. Only the step itself runs off the UI thread, so these members need no
 * lock.
 */
#include "EsperaPeloServidor.h"

#include "Janela.h"
#include "Parada.h"
#include "ThreadDaJanela.h"

#include <QLabel>
#include <QTimer>


struct TEsperaPeloServidor::Passo {
    std::function<void()> cancelar;
    Depois depois;
    // Written by the step's thread, read once it has finished.
    std::exception_ptr erro;
    std::unique_ptr<QLabel> aviso;
    QTimer mostrar;
    QTimer soltar;
    std::unique_ptr<QThread> thread;
};

namespace {

std::unique_ptr<QLabel> AvisoDeConexao(const QString& servidor)
{
    auto aviso = std::make_unique<QLabel>(QStringLiteral("Conectando a %1…").arg(servidor), nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    aviso->setObjectName("AvisoDeConexao");
    aviso->setWindowTitle(QStringLiteral("Quorvel"));
    aviso->setTextFormat(Qt::PlainText);
    aviso->setFont(FonteArial(13));
    aviso->setMargin(12);
    aviso->setFrameStyle(QFrame::Box | QFrame::Plain);
    aviso->adjustSize();
    CentrarNaTela(*aviso);
    return aviso;
}

} // namespace

TEsperaPeloServidor::TEsperaPeloServidor() = default;

TEsperaPeloServidor::~TEsperaPeloServidor()
{
    if (emCurso_)
        emCurso_->thread->wait();
    for (const auto& solto : soltos_)
        solto->thread->wait();
}

void TEsperaPeloServidor::Iniciar(
    const QString& servidor, std::function<void()> passo, std::function<void()> cancelar, Depois depois)
{
    auto novo = std::make_unique<Passo>();
    // Stays valid after the moves below: the step changes owner, from emCurso_ to soltos_ perhaps,
    // but not address.
    Passo* p = novo.get();
    p->cancelar = std::move(cancelar);
    p->depois = std::move(depois);
    p->aviso = AvisoDeConexao(servidor);
    p->mostrar.setSingleShot(true);
    connect(&p->mostrar, &QTimer::timeout, p->aviso.get(), &QWidget::show);
    p->soltar.setSingleShot(true);
    connect(&p->soltar, &QTimer::timeout, this, &TEsperaPeloServidor::Soltar);
    // Cleared before the thread starts, or the new step would see the previous one's abandonment.
    abandonada_ = false;
    emCurso_ = std::move(novo);
    p->thread = IniciarThread(
        [p, passo = std::move(passo)] {
            const TThreadSolta solta;
            try {
                passo();
            } catch (...) {
                // An exception leaving the thread's function would end the program, so it is
                // carried to depois instead.
                p->erro = std::current_exception();
            }
        },
        this, [this, p] { PassoTerminou(p); });
    p->mostrar.start(kMsAteOAviso);
}

void TEsperaPeloServidor::PassoTerminou(Passo* passo)
{
    // finished is emitted just before the thread really ends, and a QThread must not be destroyed
    // while running.
    passo->thread->wait();
    if (emCurso_.get() != passo) {
        // One left to end on its own has ended: nothing waits for it any more.
        std::erase_if(soltos_, [passo](const auto& solto) { return solto.get() == passo; });
        return;
    }
    std::unique_ptr<Passo> terminado = Encerrar();
    const std::exception_ptr erro = terminado->erro;
    const Depois depois = std::move(terminado->depois);
    terminado.reset();
    // Last, as it may start the next step.
    depois(erro);
}

void TEsperaPeloServidor::Soltar()
{
    // Abandoned and still blocked in the client library: the window goes on without it. Kept
    // until its thread says it has finished, which may already be on its way.
    std::unique_ptr<Passo> solto = Encerrar();
    const Depois depois = std::move(solto->depois);
    soltos_.push_back(std::move(solto));
    depois(nullptr);
}

std::unique_ptr<TEsperaPeloServidor::Passo> TEsperaPeloServidor::Encerrar()
{
    std::unique_ptr<Passo> passo = std::move(emCurso_);
    // Both timers stop before the step changes hands: a step ending 1000 ms after Abandonar leaves
    // 1500 ms on soltar, which would then call Soltar with emCurso_ empty or holding the next
    // step.
    passo->mostrar.stop();
    passo->soltar.stop();
    passo->aviso.reset();
    return passo;
}

void TEsperaPeloServidor::Abandonar()
{
    // A second call would run cancelar again and restart the 2500 ms.
    if (!emCurso_ || abandonada_)
        return;
    abandonada_ = true;
    if (emCurso_->cancelar)
        emCurso_->cancelar();
    emCurso_->soltar.start(kMsAteSoltar);
}
