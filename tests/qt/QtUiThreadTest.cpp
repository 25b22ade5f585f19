// Notices posted to the loop's thread: from another thread or from the loop's
// own, each runs later on the loop's thread, in the order posted, and never
// inside the post.
#include "QtUiThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace tavrin;

namespace {

int g_argc = 1;
char g_arg0[] = "QtUiThreadTest";
char *g_argv[] = {g_arg0, nullptr};

TEST(QtUiThread, NoticesRunOnTheLoopsThreadInTheOrderPosted) {
    QCoreApplication app(g_argc, g_argv);
    QtUiThread ui;
    std::vector<int> order;
    std::vector<bool> onLoopThread;
    const auto note = [&](int n) {
        return [&, n] {
            order.push_back(n);
            onLoopThread.push_back(QThread::currentThread() == app.thread());
            if (order.size() == 4)
                QCoreApplication::quit();
        };
    };
    ui.post(note(1));
    EXPECT_TRUE(order.empty()) << "a notice never runs inside its post";
    std::thread other([&] {
        ui.post(note(2));
        ui.post(note(3));
    });
    other.join();
    ui.post(note(4));
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the notices never came";
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(onLoopThread, (std::vector<bool>(4, true)));
}

TEST(QtUiThread, WithoutAnApplicationANoticeIsDropped) {
    QtUiThread ui;
    bool ran = false;
    ui.post([&] { ran = true; });
    EXPECT_FALSE(ran);
}

} // namespace
