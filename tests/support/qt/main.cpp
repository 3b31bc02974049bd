#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Windows are driven offscreen: the tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication aplicacao(argc, argv);
    return RUN_ALL_TESTS();
}
