// The test entry of the tests that need a QApplication of their own.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>

namespace tavrin::test {

// Runs the tests under a QApplication. `ready`, when given, runs once the
// application exists; a nonzero result from it ends the run before the tests.
inline int runTestsWithApplication(int argc, char **argv, const std::function<int()> &ready = {}) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS(); // listing the cases needs no application or display
    QApplication app(argc, argv);
    if (ready)
        if (const int failed = ready())
            return failed;
    return RUN_ALL_TESTS();
}

} // namespace tavrin::test
