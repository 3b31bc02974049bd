#include "EsperaPeloServidor.h"

#include "Janela.h"
#include "Parada.h"
#include "ThreadDaJanela.h"

#include <QLabel>
#include <QTimer>


struct TEsperaPeloServidor::Passo {
    Fim fim;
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

void TEsperaPeloServidor::IniciarPasso(
    const QString& servidor, std::function<void()> corpo, Fim fim)
{
    // Refused before anything changes: the step in progress keeps its box, its thread and what
    // comes after it.
    if (emCurso_)
        throw std::logic_error("TEsperaPeloServidor: a step is already in progress");
    auto novo = std::make_unique<Passo>();
    Passo* p = novo.get();
    p->fim = std::move(fim);
    p->aviso = AvisoDeConexao(servidor);
    p->mostrar.setSingleShot(true);
    connect(&p->mostrar, &QTimer::timeout, p->aviso.get(), &QWidget::show);
    p->soltar.setSingleShot(true);
    connect(&p->soltar, &QTimer::timeout, this, &TEsperaPeloServidor::Soltar);
    abandonada_ = false;
    emCurso_ = std::move(novo);
    p->thread = IniciarThread(
        [corpo = std::move(corpo)] {
            const TThreadSolta solta;
            corpo();
        },
        this, [this, p] { PassoTerminou(p); });
    p->mostrar.start(kMsAteOAviso);
}

void TEsperaPeloServidor::PassoTerminou(Passo* passo)
{
    passo->thread->wait();
    if (emCurso_.get() != passo) {
        // One left to end on its own has ended: nothing waits for it any more.
        std::erase_if(soltos_, [passo](const auto& solto) { return solto.get() == passo; });
        return;
    }
    std::unique_ptr<Passo> terminado = Encerrar();
    const Fim fim = std::move(terminado->fim);
    terminado.reset();
    // Last, as it may start the next step.
    fim(true);
}

void TEsperaPeloServidor::Soltar()
{
    // Abandoned and still blocked in the client library: the window goes on without it. Kept
    // until its thread says it has finished, which may already be on its way.
    std::unique_ptr<Passo> solto = Encerrar();
    const Fim fim = std::move(solto->fim);
    soltos_.push_back(std::move(solto));
    fim(false);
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
    if (!emCurso_ || abandonada_)
        return;
    abandonada_ = true;
    emCurso_->soltar.start(kMsAteSoltar);
}
