// The real executable's quick exits: the password mode, and the full-screen
// run with the cursor in the top row or left column. Runs under Xvfb.
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void movePointer(int x, int y) {
    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", QString::number(x), QString::number(y)}),
              0);
}

int runTavrin(const QStringList &args, int timeoutMs = 5000) {
    QProcess p;
    p.start(TAVRIN_EXE, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

TEST(EntryProcess, PasswordModeExitsAtOnce) {
    EXPECT_EQ(runTavrin({"/a", "123"}), 0);
    EXPECT_EQ(runTavrin({"/a"}), 0);
}

TEST(EntryProcess, PasswordModeNeedsNoDisplay) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    p.start(TAVRIN_EXE, {"/a", "123"});
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 0);
}

// Without a display that answers, nothing aborts: the full-screen run cannot
// read the cursor and so does not start (exit 0), and the modes that must
// show a window say so and fail.
TEST(EntryProcess, WithoutAReachableDisplayNoModeAborts) {
    struct Case {
        const char *display; // nullptr: DISPLAY unset
        QStringList args;
        int exitCode;
    } cases[] = {
        {nullptr, {"/s"}, 0}, {nullptr, {"/c"}, 1},      {":4242", {"/s"}, 0},
        {":4242", {"/c"}, 1}, {":4242", {"/p", "5"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(((c.display ? c.display : "unset") + (" " + c.args.join(' '))).toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        if (c.display)
            env.insert("DISPLAY", c.display);
        else
            env.remove("DISPLAY");
        p.setProcessEnvironment(env);
        p.start(TAVRIN_EXE, c.args);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode);
    }
}

TEST(EntryProcess, FullScreenEndsAtOnceWithCursorInTopRowOrLeftColumn) {
    for (auto [x, y] : {std::pair{500, 0}, std::pair{0, 500}}) {
        movePointer(x, y);
        EXPECT_EQ(runTavrin({"/s"}, 3000), 0) << "cursor at " << x << "," << y;
    }
}

} // namespace
