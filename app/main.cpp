#include "Mensagens.h"
#include "TraducaoDoQt.h"
#include "UDM.h"
#include "UMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The program takes no command-line arguments, Qt's own included.
    int argumentos = argc > 0 ? 1 : 0;
    QApplication aplicacao(argumentos, argv);
    InstalarTraducaoDoQt(aplicacao);
    QApplication::setApplicationName(kTituloAplicacao);

    TDM DM;
    TCaixasQt caixas;
    TFMain FMain(DM, caixas);
    FMain.show();
    return aplicacao.exec();
}
