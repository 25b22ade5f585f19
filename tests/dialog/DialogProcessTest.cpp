// The real executable's settings mode on a real X display: the dialog opens
// through its module, from the build tree and from a copy of tavrin in a
// folder of its own; it is centred at 576 x 274 with its sample drawn, Esc
// leaves it open, Cancel ends the program without writing a file, OK writes
// the settings beside the copy; under a file-size limit OK reports the
// failed write and the program goes on. Runs under Xvfb.
#include "ProcessTestUtil.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

QString xdotool(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The dialog's window id, waiting at most 10 s for it to appear.
QString waitForDialog() {
    QString id;
    (void)QTest::qWaitFor(
        [&] {
            id = xdotool({"search", "--onlyvisible", "--name", "設定画面"}).section('\n', 0, 0);
            return !id.isEmpty();
        },
        10000);
    return id;
}

// The top left corner of the window `id`.
QPoint windowPos(const QString &id) {
    QPoint pos(-1, -1);
    for (const QString &line : xdotool({"getwindowgeometry", "--shell", id}).split('\n')) {
        if (line.startsWith("X="))
            pos.setX(line.section('=', 1).toInt());
        else if (line.startsWith("Y="))
            pos.setY(line.section('=', 1).toInt());
    }
    return pos;
}

// Clicks the dialog's button at `buttonY` (OK: 8, Cancel: 40) and waits for
// the program to end; its exit code, or -1 when it did not end.
int clickAndWaitForExit(QProcess &app, const QString &id, int buttonY) {
    const QPoint pos = windowPos(id);
    xdotool({"windowactivate", "--sync", id});
    xdotool({"mousemove", QString::number(pos.x() + 496 + 37),
             QString::number(pos.y() + buttonY + 12)});
    xdotool({"click", "1"});
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished();
        return -1;
    }
    return app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -2;
}

constexpr int OkY = 8;
constexpr int CancelY = 40;

// The dialog is the module's: the built executable maps the module built
// beside it, and a copy in a folder of its own the module copied beside it.
// OK there writes the settings beside the copy.
TEST(DialogProcess, TheDialogOpensThroughTheModuleBesideTheExecutable) {
    {
        SCOPED_TRACE("the build tree");
        QProcess app;
        app.start(QStringLiteral(TAVRIN_EXE), {QStringLiteral("/c")});
        ASSERT_TRUE(app.waitForStarted(5000));
        const QString id = waitForDialog();
        ASSERT_FALSE(id.isEmpty())
            << "no settings dialog appeared: " << app.readAllStandardError().constData();
        EXPECT_EQ(QFileInfo(tavrin::test::mappedFile(app.processId(), "tavrin-dialog.so"))
                      .canonicalFilePath(),
                  QFileInfo(QStringLiteral(TAVRIN_DIALOG_MODULE)).canonicalFilePath());
        EXPECT_EQ(clickAndWaitForExit(app, id, CancelY), 0);
    }
    {
        SCOPED_TRACE("a folder of its own");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString exe = tavrin::test::copyTavrin(dir.path());
        QProcess app;
        app.start(exe, {QStringLiteral("/c")});
        ASSERT_TRUE(app.waitForStarted(5000));
        const QString id = waitForDialog();
        ASSERT_FALSE(id.isEmpty())
            << "no settings dialog appeared: " << app.readAllStandardError().constData();
        EXPECT_EQ(QFileInfo(tavrin::test::mappedFile(app.processId(), "tavrin-dialog.so"))
                      .canonicalFilePath(),
                  QFileInfo(dir.filePath("tavrin-dialog.so")).canonicalFilePath());
        EXPECT_EQ(clickAndWaitForExit(app, id, OkY), 0);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  QStringList({"tavrin", "tavrin-dialog.so", "tavrin-sound.so", "tavrin.F",
                               "tavrin.ini", "tavrin.S", "tavrin.T"}));
    }
}

TEST(DialogProcess, SettingsModeOpensTheDialogAndCancelWritesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = tavrin::test::copyTavrin(dir.path(), QStringLiteral("tavrin.scr"));

    QProcess app;
    app.start(exe, {QStringLiteral("/c")});
    ASSERT_TRUE(app.waitForStarted(5000));
    const QString id = waitForDialog();
    ASSERT_FALSE(id.isEmpty()) << "no settings dialog appeared";

    int x = 0, y = 0, w = 0, h = 0;
    for (const QString &line : xdotool({"getwindowgeometry", "--shell", id}).split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith("X="))
            x = value.toInt();
        else if (line.startsWith("Y="))
            y = value.toInt();
        else if (line.startsWith("WIDTH="))
            w = value.toInt();
        else if (line.startsWith("HEIGHT="))
            h = value.toInt();
    }
    EXPECT_EQ(w, 576);
    EXPECT_EQ(h, 274);
    // Centred on the 1920 x 1080 screen (the frame's size is a guess without
    // a window manager).
    EXPECT_NEAR(x + w / 2.0, 960, 40);
    EXPECT_NEAR(y + h / 2.0, 540, 60);

    // The sample panel: black ground with the white caption drawn on it. A
    // slow build may map the window before it has painted it: look again
    // for a few seconds.
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    const QRect samp(x + 121 + 3, y + 127 + 3, 219 - 6, 57 - 6);
    int white = 0, black = 0;
    QElapsedTimer painted;
    painted.start();
    do {
        if (white > 0 || black > 0)
            QThread::msleep(200);
        ASSERT_EQ(QProcess::execute(QStringLiteral("import"), {"-window", "root", shot}), 0);
        const QImage screen(shot);
        ASSERT_FALSE(screen.isNull());
        white = black = 0;
        for (int py = samp.top(); py <= samp.bottom(); ++py)
            for (int px = samp.left(); px <= samp.right(); ++px) {
                const int g = qGray(screen.pixel(px, py));
                white += g > 200;
                black += g < 30;
            }
    } while ((white <= 100 || black <= samp.width() * samp.height() / 2) &&
             painted.elapsed() < 5000);
    EXPECT_GT(black, samp.width() * samp.height() / 2);
    EXPECT_GT(white, 100);
    QFile::remove(shot);

    xdotool({"windowactivate", "--sync", id});
    xdotool({"key", "Escape"});
    // A key the dialog takes and ignores leaves no trace to wait for: the
    // half second is the room a wrong close would need, and the process
    // ending ends the wait early.
    EXPECT_FALSE(app.waitForFinished(500)) << "Esc closed the dialog";

    xdotool({"mousemove", QString::number(x + 496 + 37), QString::number(y + 40 + 12)});
    xdotool({"click", "1"});
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished();
        FAIL() << "Cancel did not end the program";
    }
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList({"tavrin-dialog.so", "tavrin-sound.so", "tavrin.scr"}));
}

// A file-size limit makes the save fail: the program is not killed by
// SIGXFSZ, it shows the error in a message box over the open dialog, and
// every file stays as it was. The limit is below the size of a new settings
// file; the unedited text list is left alone by OK whatever its size.
TEST(DialogProcess, AFileSizeLimitIsAReportedWriteError) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = tavrin::test::copyTavrin(dir.path(), QStringLiteral("tavrin.scr"));
    const QByteArray text(8000, 'a');
    {
        QFile f(dir.filePath(QStringLiteral("tavrin.T")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
    }

    QProcess app;
    app.setChildProcessModifier([] {
        rlimit lim{};
        getrlimit(RLIMIT_FSIZE, &lim);
        lim.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &lim);
    });
    app.start(exe, {QStringLiteral("/c")});
    ASSERT_TRUE(app.waitForStarted(5000));
    const QString id = waitForDialog();
    ASSERT_FALSE(id.isEmpty()) << "no settings dialog appeared";
    int x = 0, y = 0;
    for (const QString &line : xdotool({"getwindowgeometry", "--shell", id}).split('\n')) {
        if (line.startsWith("X="))
            x = line.section('=', 1).toInt();
        else if (line.startsWith("Y="))
            y = line.section('=', 1).toInt();
    }
    xdotool({"windowactivate", "--sync", id});
    xdotool({"mousemove", QString::number(x + 496 + 37), QString::number(y + 8 + 12)});
    xdotool({"click", "1"});

    // The message box: a second window of the process.
    QElapsedTimer t;
    t.start();
    int windows = 0;
    while (t.elapsed() < 10000 && windows < 2) {
        windows =
            int(xdotool({"search", "--onlyvisible", "--pid", QString::number(app.processId())})
                    .split('\n', Qt::SkipEmptyParts)
                    .size());
        QThread::msleep(100);
    }
    EXPECT_GE(windows, 2) << "no message box";
    EXPECT_EQ(app.state(), QProcess::Running)
        << "exit status " << app.exitStatus() << ", code " << app.exitCode();
    app.kill();
    app.waitForFinished(5000);

    QFile f(dir.filePath(QStringLiteral("tavrin.T")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("tavrin-dialog.so"), QStringLiteral("tavrin-sound.so"),
                           QStringLiteral("tavrin.scr"), QStringLiteral("tavrin.T")}));
}

} // namespace
