// The window program as main() runs it (ExecutarPrograma), in a process of its own, for the tests
// that close the window and time how long the process lives on after it:
//
//   JanelaEmProcesso ARQUIVO_INI PORTA
//
// The run records go to registros beside the settings file.
// Each line of the standard input is a command: atualizar (clicks "&Atualizar"), nlanc (ticks
// "Atualizar NLanc"), sim or nao (the answer to the next question), fechar (closes the window).
// On the standard output, one a line: "mostrada" once the window is shown, "caixa: <text>" for
// each box, "terminou" when a run ends, "aviso: <text>" when the closing notice shows.
#include "Mensagens.h"
#include "Programa.h"
#include "UMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <deque>
#include <iostream>
#include <memory>
#include <string>

namespace {

void Dizer(const std::string& linha)
{
    std::cout << linha << std::endl;
}

// Each box said on the standard output and answered at once, before Abrir returns: the given
// answer, else its default.
class CaixasNaSaida : public TCaixasDeMensagem {
public:
    void Abrir(QWidget*, const Caixa& caixa, QObject*, Depois depois) override
    {
        const Resposta r = Responder(caixa);
        if (depois)
            depois(r);
    }

    std::deque<Resposta> respostas;

private:
    Resposta Responder(const Caixa& caixa)
    {
        std::string texto = caixa.texto.toStdString();
        for (char& c : texto) {
            if (c == '\n')
                c = '|';
        }
        Dizer("caixa: " + texto);
        if (caixa.botoes == Botoes::Ok)
            return Resposta::Ok;
        if (respostas.empty())
            return caixa.padrao;
        const Resposta r = respostas.front();
        respostas.pop_front();
        return r;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "uso: " << argv[0] << " ARQUIVO_INI PORTA\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    CaixasNaSaida caixas;
    OpcoesDoPrograma opcoes;
    opcoes.arquivoIni = argv[1];
    opcoes.porta = static_cast<unsigned>(std::stoul(argv[2]));
    opcoes.pastasDosRegistros = { opcoes.arquivoIni.parent_path() / "registros" };
    opcoes.aoCriar = [&caixas](TFMain& janela) {
        QObject::connect(&janela, &TFMain::AtualizacaoTerminada, [] { Dizer("terminou"); });
        QObject::connect(&janela, &TFMain::Aberta, [] { Dizer("mostrada"); });

        // The closing notice, said once each time it shows.
        auto* vigia = new QTimer(&janela);
        const auto visto = std::make_shared<bool>(false);
        QObject::connect(vigia, &QTimer::timeout, [visto] {
            QLabel* aviso = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == "AvisoDeTermino" && w->isVisible())
                    aviso = qobject_cast<QLabel*>(w);
            }
            if ((aviso != nullptr) != *visto) {
                *visto = aviso != nullptr;
                if (aviso != nullptr)
                    Dizer("aviso: " + aviso->text().replace('\n', '|').toStdString());
            }
        });
        vigia->start(20);

        auto* comandos = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &janela);
        const auto pendente = std::make_shared<std::string>();
        QObject::connect(comandos, &QSocketNotifier::activated, [&janela, &caixas, comandos, pendente] {
            char bytes[256];
            const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (n <= 0) {
                comandos->setEnabled(false);
                return;
            }
            pendente->append(bytes, static_cast<std::size_t>(n));
            for (std::size_t fim; (fim = pendente->find('\n')) != std::string::npos;) {
                const std::string comando = pendente->substr(0, fim);
                pendente->erase(0, fim + 1);
                // From the event loop, not from inside the notifier: a click may wait on the server.
                QTimer::singleShot(0, &janela, [&janela, &caixas, comando] {
                    if (comando == "atualizar")
                        janela.BtnAtualizar->click();
                    else if (comando == "nlanc")
                        janela.chkNumlanc->setChecked(true);
                    else if (comando == "sim")
                        caixas.respostas.push_back(TCaixasDeMensagem::Resposta::Sim);
                    else if (comando == "nao")
                        caixas.respostas.push_back(TCaixasDeMensagem::Resposta::Nao);
                    else if (comando == "fechar")
                        janela.close();
                    else
                        Dizer("comando desconhecido: " + comando);
                });
            }
        });
    };
    return ExecutarPrograma(argc, argv, caixas, opcoes);
}
