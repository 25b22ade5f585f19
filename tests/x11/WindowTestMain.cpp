// Test entry for the X11 window's tests: a QApplication for the text drawing's
// fonts, with the Japanese face substitutions installed.
#include "QtFonts.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS(); // listing the cases needs no application or display
    QApplication app(argc, argv);
    tavrin::InstallFontSubstitutions();
    return RUN_ALL_TESTS();
}
