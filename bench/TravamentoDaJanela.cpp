// The longest stall of the UI thread while the real window runs an update: a 1 ms timer in the
// event loop, and the longest gap between its ticks from the click on "Atualizar" to the end of
// the run. Also the run's wall time as the window sees it, the processor time of the UI thread
// meanwhile, whether Qt's accessibility was on, and the rows its statements read (which tell the
// fast mode from the max() one).
//
//   quorvel-bench-janela ARQUIVO_INI [VEZES] [--acessivel]
//
// VEZES clicks, each once the last run ended; --acessivel waits for Qt's accessibility to come on
// before the first.
//
// The settings file is read as sistema_vora.ini would be; the port is QUORVEL_TEST_PORT or 3306.
// Qt's platform is QT_QPA_PLATFORM's, offscreen when it is unset: xcb on a display, with an
// accessibility bus, gives the run with accessibility on.

#include "AmbienteDeTeste.h"
#include "Mensagens.h"
#include "MedidasDoProcesso.h"
#include "UDM.h"
#include "UMain.h"
#include "UTabelasNaoEncontradas.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Any box means the run did not go as on the store's database; it is answered and kept, and the
// benchmark ends.
class CaixasAnotadas : public TCaixasDeMensagem {
public:
    void Abrir(QWidget*, const Caixa& caixa, QObject*, Depois depois) override
    {
        textos << caixa.texto;
        QCoreApplication::quit();
        if (depois)
            depois(caixa.botoes == Botoes::Ok ? Resposta::Ok : Resposta::Nao);
    }
    QStringList textos;
};

// Every Handler_read_ counter of the session.
long long LinhasLidas(Connection& conexao)
{
    return std::stoll(conexao
                          .query("select sum(variable_value) from information_schema.session_status"
                                 " where variable_name like 'Handler\\_read\\_%'")
                          .rows.at(0)
                          .at(0)
                          .toText());
}

std::string Fixo(double valor, int casas)
{
    char texto[64];
    std::snprintf(texto, sizeof texto, "%.*f", casas, valor);
    return texto;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> opcoes(argv + 1, argv + argc);
    const bool acessivel = std::erase(opcoes, "--acessivel") > 0;
    const int vezes = opcoes.size() == 2 ? std::atoi(opcoes[1].c_str()) : 1;
    if (opcoes.empty() || opcoes.size() > 2 || vezes < 1) {
        std::cerr << "uso: quorvel-bench-janela ARQUIVO_INI [VEZES] [--acessivel]\n";
        return 2;
    }
    const std::filesystem::path ini = opcoes[0];

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argumentos = 1;
    QApplication aplicacao(argumentos, argv);

    TDM dm(ini, PortaDoAmbiente(TDM::kPorta));
    CaixasAnotadas caixas;
    TFMain janela(dm, caixas);

    QElapsedTimer relogio;
    qint64 ultimoTique = -1;
    qint64 maiorIntervalo = 0;
    qint64 inicioDaAtualizacao = 0;
    qint64 duracaoTotal = 0;
    int feitas = 0;
    bool emAtualizacao = false;
    const auto medir = [&] {
        const qint64 agora = relogio.nsecsElapsed();
        if (emAtualizacao && ultimoTique >= 0)
            maiorIntervalo = std::max(maiorIntervalo, agora - ultimoTique);
        ultimoTique = agora;
    };

    QTimer tique;
    tique.setTimerType(Qt::PreciseTimer);
    tique.setInterval(1);
    QObject::connect(&tique, &QTimer::timeout, medir);

    // The big database has every table; should the not-found window open anyway, it is closed.
    int modais = 0;
    QTimer fechaModais;
    fechaModais.setInterval(10);
    QObject::connect(&fechaModais, &QTimer::timeout, [&] {
        if (auto* janelaModal = qobject_cast<TFTabelasNaoEncontradas*>(QApplication::activeModalWidget())) {
            ++modais;
            janelaModal->reject();
        }
    });

    // Clicked from inside the event loop, so that the click's own work counts as a stall too.
    std::chrono::nanoseconds cpuNoInicio {};
    std::chrono::nanoseconds cpuTotal {};
    const auto clicar = [&] {
        cpuNoInicio = TempoDeCpuDaThread();
        inicioDaAtualizacao = relogio.nsecsElapsed();
        emAtualizacao = true;
        // A refused run (unknown branch, say) never ends: its box ends the benchmark.
        janela.BtnAtualizar->click();
    };
    QObject::connect(&janela, &TFMain::AtualizacaoTerminada, &aplicacao, [&] {
        medir();
        cpuTotal += TempoDeCpuDaThread() - cpuNoInicio;
        duracaoTotal += relogio.nsecsElapsed() - inicioDaAtualizacao;
        emAtualizacao = false;
        if (++feitas < vezes && caixas.textos.isEmpty())
            QTimer::singleShot(0, &janela, clicar);
        else
            QCoreApplication::quit();
    });

    // The window shows itself once its start-up on the server has ended; a box before means the
    // start-up failed, and ended the benchmark.
    bool falhouNaAbertura = false;
    bool semAcessibilidade = false;
    QTimer esperaAcessibilidade;
    esperaAcessibilidade.setInterval(10);
    QElapsedTimer esperandoAcessibilidade;
    QObject::connect(&esperaAcessibilidade, &QTimer::timeout, [&] {
        if (QAccessible::isActive()) {
            esperaAcessibilidade.stop();
            QTimer::singleShot(50, &janela, clicar);
        } else if (esperandoAcessibilidade.elapsed() > 10000) {
            semAcessibilidade = true;
            QCoreApplication::quit();
        }
    });
    long long lidasAntes = 0;
    long long custo = 0;
    QObject::connect(&janela, &TFMain::Aberta, &aplicacao, [&] {
        falhouNaAbertura = !caixas.textos.isEmpty();
        if (falhouNaAbertura)
            return;
        // The counters' query reads rows of its own, counted in the next reading.
        const long long calibracao = LinhasLidas(dm.Conexao);
        lidasAntes = LinhasLidas(dm.Conexao);
        custo = lidasAntes - calibracao;
        relogio.start();
        tique.start();
        fechaModais.start();
        // Asked for, accessibility is on from the click: Qt's bridge comes on over its bus.
        if (acessivel) {
            esperandoAcessibilidade.start();
            esperaAcessibilidade.start();
        } else {
            QTimer::singleShot(50, &janela, clicar);
        }
    });
    aplicacao.exec();

    if (semAcessibilidade) {
        std::cerr << "quorvel-bench-janela: Qt's accessibility did not come on within 10 s\n";
        return 1;
    }
    if (falhouNaAbertura) {
        std::cerr << "quorvel-bench-janela: at start-up: " << caixas.textos.join(" | ").toStdString() << '\n';
        return 1;
    }
    if (!caixas.textos.isEmpty()) {
        std::cerr << "quorvel-bench-janela: the run showed: " << caixas.textos.join(" | ").toStdString() << '\n';
        return 1;
    }
    std::cout << "ui_max_stall_ms=" << Fixo(static_cast<double>(maiorIntervalo) / 1e6, 2) << '\n';
    std::cout << "window_run_wall_s=" << Fixo(static_cast<double>(duracaoTotal) / 1e9 / feitas, 4) << '\n';
    std::cout << "window_ui_cpu_s="
              << Fixo(std::chrono::duration<double>(cpuTotal).count() / feitas, 4) << '\n';
    std::cout << "window_accessibility=" << (QAccessible::isActive() ? 1 : 0) << '\n';
    std::cout << "window_not_found_dialogs=" << modais << '\n';
    std::cout << "window_rows_read=" << (LinhasLidas(dm.Conexao) - lidasAntes - custo) / feitas << '\n';
    std::cout << "window_peak_rss_mb=" << Fixo(static_cast<double>(PicoDeMemoriaResidente()) / (1024.0 * 1024.0), 1)
              << '\n';
    return 0;
}
