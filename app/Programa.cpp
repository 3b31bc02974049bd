#include "Programa.h"

#include "Mensagens.h"
#include "Parada.h"
#include "TraducaoDoQt.h"
#include "UMain.h"

#include <QApplication>

int ExecutarPrograma(int argc, char* argv[], TCaixasDeMensagem& caixas, const OpcoesDoPrograma& opcoes)
{
    // The program takes no command-line arguments, Qt's own included.
    int argumentos = argc > 0 ? 1 : 0;
    QApplication aplicacao(argumentos, argv);
    InstalarTraducaoDoQt(aplicacao);
    QApplication::setApplicationName(kTituloAplicacao);

    TDM DM(opcoes.arquivoIni, opcoes.porta);
    TFMain FMain(DM, caixas, opcoes.pastasDosRegistros);
    QObject::connect(&FMain, &TFMain::Fechada, &aplicacao, &QCoreApplication::quit, Qt::QueuedConnection);
    // The window shows itself once its start-up on the server has ended.
    if (opcoes.aoCriar)
        opcoes.aoCriar(FMain);
    const int codigo = aplicacao.exec();
    // The window has closed: a connect that a dead network holds is not waited for.
    EncerrarSeHouverThreadsSoltas(codigo);
    return codigo;
}
