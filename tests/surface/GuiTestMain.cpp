// Test entry for tests that measure and draw text: a QGuiApplication (on the
// offscreen platform) with the Japanese face substitutions installed.
#include "QtFonts.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS(); // listing the cases needs no application or display
    QGuiApplication app(argc, argv);
    tavrin::InstallFontSubstitutions();
    return RUN_ALL_TESTS();
}
