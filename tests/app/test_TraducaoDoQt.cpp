#include "TraducaoDoQt.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

TEST(TraducaoDoQt, QtsOwnWordsComeInPortuguese)
{
    QCoreApplication& aplicacao = *QCoreApplication::instance();
    ASSERT_TRUE(InstalarTraducaoDoQt(aplicacao))
        << "qtbase_pt_BR.qm was not found (Debian's qt6-translations-l10n, scripts/install-deps.sh)";
    // The standard buttons and the memo's context menu take these.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancelar"));
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "Select All"), QString("Selecionar tudo"));

    // The other tests of this program read Qt's words untranslated.
    for (QTranslator* t : aplicacao.findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}
