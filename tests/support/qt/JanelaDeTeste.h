#pragma once

#include "ArquivoIni.h"
#include "Mensagens.h"
#include "ServidorDeTeste.h"
#include "UDM.h"
#include "UMain.h"

// Also what the tests use to drive and wait on the window.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What a failing comparison of QStrings prints.
inline void PrintTo(const QString& texto, std::ostream* saida)
{
    *saida << '"' << texto.toStdString() << '"';
}

// Records every box and gives the answers the test chose, at once: before Abrir returns.
class CaixasRoteirizadas : public TCaixasDeMensagem {
public:
    void Abrir(QWidget*, const Caixa& caixa, QObject*, Depois depois) override;

    std::vector<Caixa> mostradas;
    std::deque<Resposta> respostas;
};

// The main window, created as the program does, from a settings file in a folder of its own, once
// it has shown itself; the port is the data module's, as the program's is. Its run records go to
// registros/ there.
struct JanelaDeTeste {
    // Beyond a start-up that waits out a year-long lock on a store's server.
    static constexpr int kMsAteAAbertura = 120000;

    // On the test's own database.
    explicit JanelaDeTeste(const BancoDeTeste& banco, const std::string& filial = "1");
    // On any server, its password scrambled into the file.
    explicit JanelaDeTeste(const ConnectionSettings& s, const std::string& filial = "1");
    // From the given settings file text; no file at all for nullopt.
    JanelaDeTeste(const std::optional<std::string>& textoIni, unsigned porta);
    JanelaDeTeste(const std::string& textoIni, unsigned porta);
    // From a settings file already written, as a technician opens the program again.
    JanelaDeTeste(const std::filesystem::path& arquivoIni, unsigned porta);

    QStringList memo() const;
    QStringList textosDasCaixas() const;
    // The run records written so far, in no particular order.
    std::vector<std::filesystem::path> registros() const;

    DiretorioTemporario dir;
    std::filesystem::path ini;
    CaixasRoteirizadas caixas;
    TDM dm;
    std::unique_ptr<TFMain> janela;

private:
    void aguardarAbertura();
};

// Closes each not-found window as it opens, so that a run can end, and keeps what it showed.
struct FechaNaoEncontradas {
    FechaNaoEncontradas();

    QTimer timer;
    QStringList titulos;
    QStringList textos;
};

// Clicks "&Atualizar" and waits for the run to end; false when it did not end in time.
bool Atualizar(TFMain& janela, int msLimite = 30000);

// Waits for what a click began (the check on the server, the question, the preview, the run) to
// end; false when it did not end in time.
bool Sossegar(TFMain& janela, int msLimite = 30000);

// The "Conectando a …" indicator while it is on screen, else null.
QLabel* AvisoDeConexaoVisivel();
