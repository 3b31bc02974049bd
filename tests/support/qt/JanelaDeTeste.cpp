/*
 * Runs the real main window inside a test. A constructor prepares the settings file path, builds
 * the data module and then the window on it, and waits for the window to open before the test goes
 * on. Message boxes are answered from a queue filled by the test, and the waiting helpers keep Qt
 * events running until the window is idle.
 */
#include "JanelaDeTeste.h"

#include "UTabelasNaoEncontradas.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>

void CaixasRoteirizadas::Abrir(QWidget*, const Caixa& caixa, QObject*, Depois depois)
{
    mostradas.push_back(caixa);
    Resposta r = caixa.botoes == Botoes::Ok ? Resposta::Ok : Resposta::Nao;
    if (!respostas.empty()) {
        // Ok-only boxes use up a queued answer too. It is removed before depois runs, because
        // depois may open another box, which must find the next answer.
        r = respostas.front();
        respostas.pop_front();
    }
    if (depois)
        depois(r);
}

JanelaDeTeste::JanelaDeTeste(const BancoDeTeste& banco, const std::string& filial)
    : JanelaDeTeste(banco.settings(), filial)
{
}

JanelaDeTeste::JanelaDeTeste(const ConnectionSettings& s, const std::string& filial)
    : JanelaDeTeste(ArquivoIni(s, s.password, filial), s.port)
{
}

// Written after dir, whose folder it is in.
JanelaDeTeste::JanelaDeTeste(const std::optional<std::string>& textoIni, unsigned porta)
    : ini(textoIni ? dir.escrever("sistema_vora.ini", *textoIni) : dir.caminho() / "sistema_vora.ini")
    , dm(ini, porta)
    , janela(std::make_unique<TFMain>(dm, caixas, std::vector { dir.caminho() / "registros" }))
{
    aguardarAbertura();
}

// The explicit optional selects the other overload; passing the string as it is would delegate to
// this same constructor.
JanelaDeTeste::JanelaDeTeste(const std::string& textoIni, unsigned porta)
    : JanelaDeTeste(std::optional<std::string>(textoIni), porta)
{
}

JanelaDeTeste::JanelaDeTeste(const std::filesystem::path& arquivoIni, unsigned porta)
    : ini(arquivoIni)
    , dm(ini, porta)
    , janela(std::make_unique<TFMain>(dm, caixas, std::vector { dir.caminho() / "registros" }))
{
    aguardarAbertura();
}

void JanelaDeTeste::aguardarAbertura()
{
    // The window shows itself once its start-up on the server has ended.
    QSignalSpy aberta(janela.get(), &TFMain::Aberta);
    // The result is not checked: after 120000 ms without the signal, construction still completes.
    aberta.wait(kMsAteAAbertura);
    QApplication::processEvents();
}

QStringList JanelaDeTeste::memo() const
{
    // An empty memo gives a list with one empty string, not an empty list.
    return janela->ListTables->toPlainText().split('\n');
}

QStringList JanelaDeTeste::textosDasCaixas() const
{
    QStringList textos;
    for (const auto& c : caixas.mostradas)
        textos << c.texto;
    return textos;
}

std::vector<std::filesystem::path> JanelaDeTeste::registros() const
{
    std::vector<std::filesystem::path> saida;
    std::error_code erro;
    // A missing folder sets erro, so the result is empty instead of an exception.
    for (std::filesystem::directory_iterator it(dir.caminho() / "registros", erro), fim; !erro && it != fim;
         it.increment(erro))
        saida.push_back(it->path());
    return saida;
}

FechaNaoEncontradas::FechaNaoEncontradas()
{
    // Title and text are read before reject, at matching indexes in both lists.
    QObject::connect(&timer, &QTimer::timeout, [this] {
        if (auto* janela = qobject_cast<TFTabelasNaoEncontradas*>(QApplication::activeModalWidget())) {
            titulos << janela->windowTitle();
            textos << janela->MemNaoEncontradas->toPlainText();
            janela->reject();
        }
    });
    timer.start(10);
}

bool Atualizar(TFMain& janela, int msLimite)
{
    janela.BtnAtualizar->click();
    // Ended, or refused before it started through the default report.
    return Sossegar(janela, msLimite);
}

bool Sossegar(TFMain& janela, int msLimite)
{
    // Returns at once if the window is already idle.
    return QTest::qWaitFor([&] { return janela.Ociosa(); }, msLimite);
}

QLabel* AvisoDeConexaoVisivel()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "AvisoDeConexao" && w->isVisible())
            return qobject_cast<QLabel*>(w);
    }
    return nullptr;
}
