#include "TraducaoDoQt.h"

#include "Diretorios.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

bool InstalarTraducaoDoQt(QCoreApplication& aplicacao)
{
    // The Windows package carries it in translations/ beside the program; a Linux build uses Qt's.
    const QString pastas[] = {
        QString::fromStdWString((DiretorioDoPrograma() / "translations").wstring()),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    auto* traducao = new QTranslator(&aplicacao);
    for (const QString& pasta : pastas) {
        if (traducao->load(QStringLiteral("qtbase_pt_BR"), pasta))
            return QCoreApplication::installTranslator(traducao);
    }
    delete traducao;
    return false;
}
