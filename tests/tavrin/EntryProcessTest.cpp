// The real executable's quick exits: the password mode, --help, --version and
// unknown options, the modes that find no display, and the full-screen run
// with the cursor in the top row or left column; and what a full-screen run
// leaves alone; the settings mode without a usable dialog module. Runs under
// Xvfb.
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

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

// Without a display that answers, nothing aborts: every mode that needs a
// window says so on standard error and fails, the full-screen run too; the
// modes that need none work.
TEST(EntryProcess, WithoutAReachableDisplayNoModeAborts) {
    struct Case {
        const char *display; // nullptr: DISPLAY unset
        QStringList args;
        int exitCode;
    } cases[] = {
        {nullptr, {"/s"}, 1},      {nullptr, {"/c"}, 1},     {nullptr, {"--root"}, 1},
        {":4242", {"/s"}, 1},      {":4242", {"/c"}, 1},     {":4242", {"/p", "5"}, 1},
        {":4242", {"--root"}, 1},  {nullptr, {"--help"}, 0}, {nullptr, {"--version"}, 0},
        {nullptr, {"--bogus"}, 2},
    };
    // No Wayland display either, not even the default one.
    const QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(((c.display ? c.display : "unset") + (" " + c.args.join(' '))).toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("XSCREENSAVER_WINDOW");
        env.remove("WAYLAND_DISPLAY");
        env.remove("WAYLAND_SOCKET");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        if (c.display)
            env.insert("DISPLAY", c.display);
        else
            env.remove("DISPLAY");
        p.setProcessEnvironment(env);
        p.start(TAVRIN_EXE, c.args);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        if (c.exitCode == 1) {
            EXPECT_TRUE(err.contains("display")) << err.toStdString();
        }
    }
}

// The settings mode with its module missing, cut short (its segments past
// the end of the file: the loader would crash on it) or of another version
// (a library without the entry: here the sound module under its name): one
// line on standard error and exit status 1, never a crash. The display is
// there: only the module stands in the way.
TEST(EntryProcess, ASettingsDialogModuleThatCannotBeUsedIsOneLineAndStatusOne) {
    const QString module = QStringLiteral("tavrin-dialog.so");
    const struct {
        const char *what;
        std::function<void(const QString &)> spoil; // given the module's path
        const char *says;
    } cases[] = {
        {"missing", [](const QString &path) { ASSERT_TRUE(QFile::remove(path)); },
         "its module is missing"},
        {"cut short",
         [](const QString &path) {
             QFile f(path);
             ASSERT_TRUE(f.resize(f.size() / 2));
         },
         "damaged"},
        {"of another version",
         [](const QString &path) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOUND_MODULE), path));
         },
         "not this version's settings dialog module"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString exe = tavrin::test::copyTavrin(dir.path());
        c.spoil(dir.filePath(module));
        QProcess p;
        p.start(exe, {"/c"});
        ASSERT_TRUE(p.waitForFinished(10000)) << "the dialog mode did not end";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.startsWith("tavrin: ")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_TRUE(err.contains(dir.filePath(module))) << err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("tavrin.ini"))) << "settings were written";
    }
}

TEST(EntryProcess, HelpGoesToStandardOutputAndAnUnknownOptionToStandardError) {
    QProcess help;
    help.start(TAVRIN_EXE, {"-h"});
    ASSERT_TRUE(help.waitForFinished(5000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().startsWith("Usage: tavrin"));
    EXPECT_TRUE(help.readAllStandardError().isEmpty());

    QProcess bad;
    bad.start(TAVRIN_EXE, {"--fullscreen"});
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardOutput().isEmpty());
    const QByteArray err = bad.readAllStandardError();
    EXPECT_TRUE(err.contains("--fullscreen")) << err.constData();
    EXPECT_TRUE(err.contains("Usage: tavrin")) << err.constData();
}

TEST(EntryProcess, FullScreenEndsAtOnceWithCursorInTopRowOrLeftColumn) {
    for (auto [x, y] : {std::pair{500, 0}, std::pair{0, 500}}) {
        movePointer(x, y);
        EXPECT_EQ(runTavrin({"/s"}, 3000), 0) << "cursor at " << x << "," << y;
    }
}

// Without a session bus, the D-Bus library would run dbus-launch --autolaunch
// for Qt's accessibility bridge when the window is shown: a daemon that would
// outlive the saver. A dbus-launch early in PATH notes that it ran (the
// library tries its own folder first, where this machine has none).
TEST(EntryProcess, AFullScreenRunWithoutASessionBusStartsNone) {
    movePointer(200, 200);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath("dbus-launch-ran");
    QFile launcher(dir.filePath("dbus-launch"));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\nexit 1\n");
    launcher.close();
    launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QDir(dir.path()).mkdir("runtime"));

    QProcess saver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    env.insert("PATH", dir.path() + ":" + env.value("PATH"));
    saver.setProcessEnvironment(env);
    saver.start(TAVRIN_EXE, {"/s"});
    ASSERT_TRUE(saver.waitForStarted(5000));
    // The bridge asks when the window is shown, well within this.
    QElapsedTimer shown;
    shown.start();
    while (!QFile::exists(marker) && shown.elapsed() < 2000)
        QThread::msleep(50);
    EXPECT_FALSE(QFile::exists(marker)) << "dbus-launch was run";
    EXPECT_EQ(saver.state(), QProcess::Running) << saver.readAllStandardError().constData();
    saver.terminate();
    EXPECT_TRUE(saver.waitForFinished(5000));
}

} // namespace
