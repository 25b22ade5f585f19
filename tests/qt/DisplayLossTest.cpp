// The display-loss exit over a stand-in connection, each case in a child
// process of its own (it ends the process): once the connection is broken,
// the event loop or the toolkit's next report ends the run with status 1
// and the one line naming the display; before that, reports pass through.
#include "QtDisplayLoss.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tavrin;

namespace {

std::atomic<bool> g_broken{false};

class StandInConnection final : public DisplayConnection {
public:
    bool broken() const override { return g_broken.load(); }
    std::string name() const override { return "test display :7"; }
};

int g_argc = 1;
char g_arg0[] = "DisplayLossTest";
char *g_argv[] = {g_arg0, nullptr};

// Arms the watch over the stand-in in a fresh application and runs the loop
// once `setUp` has planned what happens in it.
void runArmed(void (*setUp)()) {
    QCoreApplication app(g_argc, g_argv);
    ArmQtDisplayLossExit(std::make_unique<StandInConnection>());
    setUp();
    QTimer::singleShot(5000, [] { std::_Exit(99); }); // never reached when it works
    QCoreApplication::exec();
    std::_Exit(98);
}

constexpr const char *LostLine = "^tavrin: lost the connection to the test display :7\n$";

TEST(DisplayLossDeathTest, ABrokenConnectionEndsTheRunWithOneLine) {
    struct Case {
        const char *name;
        void (*setUp)();
    } cases[] = {
        // Seen by the loop itself: broken between two of its rounds.
        {"event loop", [] { QTimer::singleShot(0, [] { g_broken = true; }); }},
        // Seen when the toolkit reports it: its warning is replaced.
        {"toolkit report",
         [] {
             QTimer::singleShot(0, [] {
                 g_broken = true;
                 qWarning("the connection broke");
             });
         }},
        // The toolkit ends the process from inside the loop.
        {"exit from inside",
         [] {
             QTimer::singleShot(0, [] {
                 g_broken = true;
                 std::exit(1);
             });
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_broken = false;
        EXPECT_EXIT(runArmed(c.setUp), ::testing::ExitedWithCode(DisplayLostExitCode), LostLine);
    }
}

TEST(DisplayLossDeathTest, AWholeConnectionLetsReportsThroughAndAnInnerExitIsNamedAsSuch) {
    g_broken = false;
    EXPECT_EXIT(runArmed([] {
                    QTimer::singleShot(0, [] {
                        qWarning("an ordinary warning");
                        std::exit(3);
                    });
                }),
                ::testing::ExitedWithCode(DisplayLostExitCode),
                "an ordinary warning\ntavrin: the window system ended the program\n$");
}

TEST(DisplayLossDeathTest, DisarmedItLeavesEverythingAlone) {
    g_broken = false;
    EXPECT_EXIT(
        {
            QCoreApplication app(g_argc, g_argv);
            ArmQtDisplayLossExit(std::make_unique<StandInConnection>());
            DisarmQtDisplayLossExit();
            g_broken = true;
            qWarning("said as it is");
            std::exit(5);
        },
        ::testing::ExitedWithCode(5), "said as it is");
}

} // namespace
