// The saver and its settings dialog on a Wayland desktop as a person sees
// them: the built tavrin runs from a folder of its own beside a headless sway
// (tests/run-sway.sh, with a red panel on the top layer), as the compositor's
// user, and the tests look at the outputs with grim and drive them with
// wtype, swaymsg and the tests' own virtual pointer.
#include "ProcessTestUtil.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <unistd.h>

namespace {

using tavrin::test::rowsWith;

constexpr int WaitMs = 15000; // the longest any wait may take before it fails
constexpr int ExitMs = 10000; // an input or SIGTERM ends the run within this (a loaded machine)

// Settings colours (0x00BBGGRR) and what they look like.
constexpr int BackColorValue = 0x00603010;
const QColor Back(0x10, 0x30, 0x60);
constexpr int FontColorValue = 0x0000FFFF; // yellow
const QColor Font(0xFF, 0xFF, 0x00);
const QColor Panel(0xFF, 0x00, 0x00); // the session's swaybar

bool waitFor(const std::function<bool()> &done, int timeoutMs = WaitMs) {
    return tavrin::test::pollUntil(done, timeoutMs);
}

// The command prefix that runs a client as the compositor's user.
QStringList runAs() {
    return qEnvironmentVariable("TAVRIN_RUN_AS").split(u' ', Qt::SkipEmptyParts);
}

void startAs(QProcess &p, const QString &program, const QStringList &args) {
    const QStringList prefix = runAs();
    if (prefix.isEmpty())
        p.start(program, args);
    else
        p.start(prefix.first(), prefix.mid(1) + QStringList{program} + args);
}

// Runs a client to its end; its standard output, or nullopt when it failed.
std::optional<QString> client(const QString &program, const QStringList &args) {
    QProcess p;
    startAs(p, program, args);
    if (!p.waitForFinished(WaitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool swaymsg(const QStringList &args) {
    return client(QStringLiteral("swaymsg"), args).has_value();
}

// The uid and gid of --reuid= and --regid= in the prefix; ours without one.
std::pair<uid_t, gid_t> clientIds() {
    uid_t uid = getuid();
    gid_t gid = getgid();
    for (const QString &a : runAs()) {
        if (a.startsWith(u"--reuid="))
            uid = uid_t(a.section(u'=', 1).toUInt());
        else if (a.startsWith(u"--regid="))
            gid = gid_t(a.section(u'=', 1).toUInt());
    }
    return {uid, gid};
}

// True when every pixel of rows [top, bottom) is `c`.
bool rowsAre(const QImage &img, int top, int bottom, const QColor &c) {
    const QRgb want = c.rgb();
    for (int y = std::max(top, 0); y < std::min(bottom, img.height()); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] != want)
                return false;
    }
    return true;
}

bool contains(const QImage &img, const QColor &c) {
    return rowsWith(img, c).first >= 0;
}

// The shell of the settings dialog's window in the compositor's tree:
// "xdg_shell" on Qt's Wayland platform, "xwayland" on X11; empty while there
// is no such window.
QString dialogShell() {
    const auto tree = client(QStringLiteral("swaymsg"), {"-t", "get_tree"});
    if (!tree)
        return {};
    const std::function<QString(const QJsonObject &)> find =
        [&find](const QJsonObject &node) -> QString {
        if (node.value(u"name").toString() == u"設定画面")
            return node.value(u"shell").toString();
        for (const char16_t *children : {u"nodes", u"floating_nodes"})
            for (const QJsonValue child : node.value(QStringView(children)).toArray())
                if (QString shell = find(child.toObject()); !shell.isEmpty())
                    return shell;
        return {};
    };
    return find(QJsonDocument::fromJson(tree->toUtf8()).object());
}

// The bytes of shared memory (memfd or /dev/shm files) process `pid` maps:
// where its buffers for the compositor live.
qint64 sharedMemoryMapped(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    qint64 total = 0;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (!line.contains("/memfd:") && !line.contains(" /dev/shm/"))
            continue;
        const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
        if (range.size() == 2)
            total += range[1].toLongLong(nullptr, 16) - range[0].toLongLong(nullptr, 16);
    }
    return total;
}

class WaylandSaverTest : public ::testing::Test {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "needs tests/run-sway.sh";
        ASSERT_TRUE(dir_.isValid());
        exe_ = dir_.filePath(QStringLiteral("tavrin"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_EXE), exe_));
        // The settings dialog is the module beside the executable.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_DIALOG_MODULE),
                                dir_.filePath(QStringLiteral("tavrin-dialog.so"))));
        // The user the clients run as writes its screenshots here.
        const auto [uid, gid] = clientIds();
        ASSERT_EQ(chown(QFile::encodeName(dir_.path()).constData(), uid, gid), 0);
        writeSettings(50, true, 16);
        writeText(QStringList{QStringLiteral("the first line of the text"),
                              QStringLiteral("a second line"), QStringLiteral("and a third")});
    }

    void TearDown() override {
        if (saver_.state() != QProcess::NotRunning) {
            saver_.kill();
            saver_.waitForFinished(WaitMs);
        }
    }

    void writeSettings(int interval, bool smooth, int size) {
        QFile f(dir_.filePath(QStringLiteral("tavrin.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Source]\r\nType=1\r\n[Etc]\r\nInterval=%1\r\nSmooth=%2\r\n"
                               "BackColor=%5\r\n[Font]\r\nSize=%3\r\nColor=%4\r\n"
                               "Name=IPAGothic\r\n[Sound]\r\nSW=0\r\n")
                    .arg(interval)
                    .arg(smooth ? 1 : 0)
                    .arg(size)
                    .arg(FontColorValue)
                    .arg(BackColorValue)
                    .toUtf8());
    }

    void writeText(const QStringList &lines) {
        QFile f(dir_.filePath(QStringLiteral("tavrin.T")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    }

    // Starts the saver with `args`; `env` changes the session's environment
    // (an empty value removes the variable).
    void start(const QStringList &args = {QStringLiteral("/s")},
               const QList<std::pair<QString, QString>> &env = {}) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        e.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const auto &[name, value] : env)
            if (value.isEmpty())
                e.remove(name);
            else
                e.insert(name, value);
        saver_.setProcessEnvironment(e);
        startAs(saver_, exe_, args);
        ASSERT_TRUE(saver_.waitForStarted(WaitMs));
    }

    // A screenshot of `output` (all outputs when empty); a null image when
    // grim fails.
    QImage shot(const QString &output = {}) {
        const QString path = dir_.filePath(QStringLiteral("shot.png"));
        QFile::remove(path);
        QStringList args;
        if (!output.isEmpty())
            args << QStringLiteral("-o") << output;
        args << path;
        if (!client(QStringLiteral("grim"), args))
            return {};
        QImage img = QImage(path).convertToFormat(QImage::Format_RGB32);
        if (!qEnvironmentVariableIsEmpty("TAVRIN_KEEP_SHOTS"))
            img.save(QStringLiteral("%1/%2-%3.png")
                         .arg(qEnvironmentVariable("TAVRIN_KEEP_SHOTS"),
                              ::testing::UnitTest::GetInstance()->current_test_info()->name())
                         .arg(shots_++));
        return img;
    }

    // Waits until a screenshot shows the text on the saver's background
    // (the top row in the background colour, unless `behind` the panel);
    // that screenshot.
    QImage waitForText(const QString &output = {}, bool behind = false) {
        QImage img;
        waitFor([&] {
            img = shot(output);
            return !img.isNull() && contains(img, Font) && (behind || rowsAre(img, 0, 1, Back));
        });
        return img;
    }

    // The exit code once the saver has ended within `ms`; -1 while it runs.
    int exitCode(int ms = ExitMs) {
        if (saver_.state() != QProcess::NotRunning && !saver_.waitForFinished(ms))
            return -1;
        return saver_.exitStatus() == QProcess::NormalExit ? saver_.exitCode() : -2;
    }

    // Sends SIGTERM, as a host or an idle daemon does; true when the run
    // then ended by that signal, after its cleanup.
    bool endsByTerminate(int ms = ExitMs) {
        saver_.terminate();
        return saver_.waitForFinished(ms) && saver_.exitStatus() == QProcess::CrashExit &&
               saver_.exitCode() == SIGTERM;
    }

    QString errors() { return QString::fromLocal8Bit(saver_.readAllStandardError()); }

    bool pointer(const QStringList &steps) {
        return client(QStringLiteral(TAVRIN_VIRTUAL_POINTER), steps).has_value();
    }

    QTemporaryDir dir_;
    int shots_ = 0;
    QString exe_;
    QProcess saver_;
};

// Native, without Xwayland: the text comes in on the bottom rows and
// scrolls up, the rest of the output (and the panel) is the background.
TEST_F(WaylandSaverTest, DrawsAndScrollsWithoutXwayland) {
    writeText(QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                          QStringLiteral("four"), QStringLiteral("five")});
    const QImage before = shot();
    ASSERT_FALSE(before.isNull());
    ASSERT_TRUE(contains(before, Panel)) << "the session's panel is up";

    start({QStringLiteral("/s")}, {{QStringLiteral("DISPLAY"), QString()}});
    QImage first = waitForText();
    ASSERT_TRUE(contains(first, Font)) << errors().toStdString();
    const auto [top, bottom] = rowsWith(first, Font);
    EXPECT_GT(top, first.height() / 2) << "the text starts at the bottom";
    EXPECT_TRUE(rowsAre(first, 0, top - 40, Back)) << "the panel and the desktop are covered";
    EXPECT_FALSE(contains(first, Panel));

    QImage later;
    ASSERT_TRUE(waitFor([&] {
        later = shot();
        return !later.isNull() && later != first && contains(later, Font);
    })) << "two screenshots differ: the text scrolls";
    EXPECT_LE(rowsWith(later, Font).first, top);
    EXPECT_EQ(exitCode(0), -1) << "the run goes on: " << errors().toStdString();

    EXPECT_TRUE(endsByTerminate());
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
}

// Every output is covered: the one with the text, a second one there from
// the start, a third one made while the saver runs; a floating window too.
TEST_F(WaylandSaverTest, CoversEveryOutputAndWindow) {
    ASSERT_TRUE(swaymsg({QStringLiteral("create_output")}));
    // A floating window: the settings dialog on Qt's Wayland plugin.
    QProcess window;
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        window.setProcessEnvironment(e);
        startAs(window, exe_, {QStringLiteral("/c")});
    }
    ASSERT_TRUE(waitFor([] {
        const auto tree =
            client(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
        static const QRegularExpression floating(QStringLiteral("\"floating_nodes\": \\[\\s*\\{"));
        return tree && tree->contains(floating);
    })) << "the dialog window is up";
    const QImage before = shot(QStringLiteral("HEADLESS-1"));
    ASSERT_FALSE(rowsAre(before, 30, before.height(), QColor(0, 0, 0)));

    start();
    const QImage text = waitForText(QStringLiteral("HEADLESS-1"));
    const int top = rowsWith(text, Font).first;
    ASSERT_GT(top, 0) << errors().toStdString();
    EXPECT_TRUE(rowsAre(text, 0, top - 40, Back)) << "panel and window covered";

    QImage second;
    EXPECT_TRUE(waitFor([&] {
        second = shot(QStringLiteral("HEADLESS-2"));
        return !second.isNull() && rowsAre(second, 0, second.height(), Back);
    })) << "the second output shows the background colour only";

    ASSERT_TRUE(swaymsg({QStringLiteral("create_output")}));
    QImage third;
    EXPECT_TRUE(waitFor([&] {
        third = shot(QStringLiteral("HEADLESS-3"));
        return !third.isNull() && rowsAre(third, 0, third.height(), Back);
    })) << "an output made while the saver runs is covered";
    EXPECT_EQ(exitCode(0), -1) << errors().toStdString();

    ASSERT_TRUE(swaymsg(
        {QStringLiteral("output"), QStringLiteral("HEADLESS-3"), QStringLiteral("disable")}));
    QThread::msleep(500);
    EXPECT_EQ(exitCode(0), -1) << "an output going away does not end the run";
    EXPECT_FALSE(shot(QStringLiteral("HEADLESS-1")).isNull());

    EXPECT_TRUE(endsByTerminate());
    window.kill();
    window.waitForFinished(WaitMs);
}

// The outputs without the text show the background colour from a buffer the
// compositor scales, not from a picture of the output's size: with four
// outputs (one at scale 2) the saver maps no more shared memory than the
// text's own buffers, at most three pictures of its 1280x720 output.
TEST_F(WaylandSaverTest, CoversCostNoPictureMemory) {
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(swaymsg({QStringLiteral("create_output")}));
    ASSERT_TRUE(swaymsg({QStringLiteral("output"), QStringLiteral("HEADLESS-4"),
                         QStringLiteral("scale"), QStringLiteral("2")}));
    start();
    const QImage text = waitForText(QStringLiteral("HEADLESS-1"));
    ASSERT_TRUE(contains(text, Font)) << errors().toStdString();
    for (const char *name : {"HEADLESS-2", "HEADLESS-3", "HEADLESS-4"}) {
        SCOPED_TRACE(name);
        QImage cover;
        EXPECT_TRUE(waitFor([&] {
            cover = shot(QString::fromLatin1(name));
            return !cover.isNull() && rowsAre(cover, 0, cover.height(), Back);
        })) << "the whole output shows the background colour";
    }
    constexpr qint64 Picture = qint64(1280) * 720 * 4;
    const qint64 shared = sharedMemoryMapped(saver_.processId());
    EXPECT_GT(shared, 0) << "the text's buffers are counted";
    EXPECT_LE(shared, 3 * Picture) << double(shared) / Picture << " pictures mapped";
    EXPECT_EQ(exitCode(0), -1) << errors().toStdString();
    EXPECT_TRUE(endsByTerminate());
}

// At scale 2 the picture is in device pixels: the whole output is covered
// and the text is twice as tall as at scale 1.
TEST_F(WaylandSaverTest, ScaleTwoFillsTheOutputInDevicePixels) {
    writeText(QStringList{QStringLiteral("HHHH")});
    start();
    QImage one = waitForText();
    ASSERT_TRUE(contains(one, Font)) << errors().toStdString();
    const auto [top1, bottom1] = rowsWith(one, Font);
    ASSERT_TRUE(endsByTerminate());

    ASSERT_TRUE(swaymsg({QStringLiteral("output"), QStringLiteral("HEADLESS-1"),
                         QStringLiteral("scale"), QStringLiteral("2")}));
    start();
    QImage two = waitForText();
    ASSERT_TRUE(contains(two, Font)) << errors().toStdString();
    EXPECT_EQ(two.size(), one.size()) << "grim shows device pixels";
    const auto [top2, bottom2] = rowsWith(two, Font);
    const int h1 = bottom1 - top1 + 1;
    const int h2 = bottom2 - top2 + 1;
    EXPECT_GE(h2, 2 * h1 - 3) << h1 << " " << h2;
    EXPECT_LE(h2, 2 * h1 + 3) << h1 << " " << h2;
    EXPECT_TRUE(rowsAre(two, 0, top2 - 80, Back)) << "the whole output is covered";
    EXPECT_TRUE(rowsAre(two, 0, 1, Back) && rowsAre(two, two.height() - 1, two.height(), Back));
    EXPECT_TRUE(endsByTerminate());
}

// A key and a button each end the run with status 0. Each case has
// a compositor of its own, and a pointer device stays until the saver has
// ended: sway 1.7 may crash when a virtual pointer goes away.
class WaylandInputTest : public WaylandSaverTest,
                         public ::testing::WithParamInterface<const char *> {};

TEST_P(WaylandInputTest, EndsTheRun) {
    const QString input = QString::fromUtf8(GetParam());
    start();
    ASSERT_TRUE(contains(waitForText(), Font)) << errors().toStdString();
    const QString done = dir_.filePath(QStringLiteral("done"));
    QProcess device;
    if (input == u"key") {
        // The pause lets the saver take the new keyboard before the key.
        EXPECT_TRUE(client(QStringLiteral("wtype"), {"-s", "700", "x"}).has_value());
    } else {
        // The saver takes the new pointer device only once the compositor
        // has told it of the device: the input is given again a little
        // later should the first one come before that.
        startAs(
            device, QStringLiteral(TAVRIN_VIRTUAL_POINTER),
            {"wait", "700", input, "wait", "1500", input, "wait", "3000", input, "until", done});
        ASSERT_TRUE(device.waitForStarted(WaitMs));
    }
    EXPECT_EQ(exitCode(), 0) << errors().toStdString();
    QFile(done).open(QIODevice::WriteOnly);
    if (device.state() != QProcess::NotRunning) {
        EXPECT_TRUE(device.waitForFinished(WaitMs));
    }
}

INSTANTIATE_TEST_SUITE_P(Input, WaylandInputTest, ::testing::Values("key", "click"));

// Scrolling over the saver ends nothing, as the wheel does not
// on X11; a click after it does. The pointer device is there before the
// saver, so the saver has it, and the pointer over it, from the start.
TEST_F(WaylandSaverTest, ScrollDoesNotEndTheRunAClickAfterItDoes) {
    const QString ready = dir_.filePath(QStringLiteral("ready"));
    const QString scrolled = dir_.filePath(QStringLiteral("scrolled"));
    const QString clickNow = dir_.filePath(QStringLiteral("click"));
    const QString done = dir_.filePath(QStringLiteral("done"));
    QProcess device;
    const QStringList steps{
        // one step a line
        "move",   "300",    "300",    // before the saver
        "until",  ready,              //
        "wait",   "300",              //
        "scroll", "wait",   "100",    //
        "scroll", "wait",   "100",    //
        "scroll", "touch",  scrolled, //
        "until",  clickNow, "click",  //
        "wait",   "1500",   "click",  // should the first click come too early
        "until",  done,
    };
    startAs(device, QStringLiteral(TAVRIN_VIRTUAL_POINTER), steps);
    ASSERT_TRUE(device.waitForStarted(WaitMs));
    QThread::msleep(500);
    start();
    const QImage first = waitForText();
    ASSERT_TRUE(contains(first, Font)) << errors().toStdString();
    QFile(ready).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(scrolled); })) << "the scrolls were sent";
    EXPECT_EQ(exitCode(1500), -1) << "a scroll ended the run: " << errors().toStdString();
    QImage later;
    EXPECT_TRUE(waitFor([&] {
        later = shot();
        return !later.isNull() && later != first && contains(later, Font);
    })) << "the text goes on scrolling";
    QFile(clickNow).open(QIODevice::WriteOnly);
    EXPECT_EQ(exitCode(), 0) << errors().toStdString();
    QFile(done).open(QIODevice::WriteOnly);
    EXPECT_TRUE(device.waitForFinished(WaitMs));
}

// The place where the compositor first reports the pointer on the saver (at
// its first motion over it) only records the place; a motion from there
// ends the run.
TEST_F(WaylandSaverTest, PointerMotionEndsTheRun) {
    const QString moved = dir_.filePath(QStringLiteral("moved"));
    const QString done = dir_.filePath(QStringLiteral("done"));
    QProcess device; // a pointer device there before the saver, and after
    startAs(device, QStringLiteral(TAVRIN_VIRTUAL_POINTER),
            {"move", "300", "300", "until", moved, "move", "1", "0", "wait", "200", "move", "1",
             "0", "until", done});
    ASSERT_TRUE(device.waitForStarted(WaitMs));
    QThread::msleep(500);
    start();
    ASSERT_TRUE(contains(waitForText(), Font)) << errors().toStdString();
    EXPECT_EQ(exitCode(700), -1) << "the first position alone: " << errors().toStdString();
    QFile(moved).open(QIODevice::WriteOnly);
    EXPECT_EQ(exitCode(), 0) << errors().toStdString();
    QFile(done).open(QIODevice::WriteOnly);
    EXPECT_TRUE(device.waitForFinished(WaitMs));
}

// Behind a lock screen: the background layer, under the windows, taking no
// input; it runs until it is ended.
TEST_F(WaylandSaverTest, BackgroundModeDrawsAndTakesNoInput) {
    start({QStringLiteral("--background")});
    const QImage img = waitForText({}, true);
    ASSERT_TRUE(contains(img, Font)) << errors().toStdString();
    EXPECT_TRUE(contains(img, Panel)) << "the panel stays above the background layer";
    const QString done = dir_.filePath(QStringLiteral("done"));
    QProcess device;
    startAs(device, QStringLiteral(TAVRIN_VIRTUAL_POINTER),
            {"move", "300", "300", "move", "50", "50", "click", "scroll", "until", done});
    ASSERT_TRUE(device.waitForStarted(WaitMs));
    ASSERT_TRUE(client(QStringLiteral("wtype"), {"-s", "700", "x"}).has_value());
    EXPECT_EQ(exitCode(1000), -1) << "no input ends it: " << errors().toStdString();
    EXPECT_TRUE(endsByTerminate());
    QFile(done).open(QIODevice::WriteOnly);
    EXPECT_TRUE(device.waitForFinished(WaitMs));
}

// The front end is chosen at start: forced onto X11 the saver draws on
// Xwayland; with neither display it says why in one line and exits 1.
TEST_F(WaylandSaverTest, ChoosesTheFrontEndOrSaysWhyNot) {
    start({QStringLiteral("/s")}, {{QStringLiteral("TAVRIN_FRONTEND"), QStringLiteral("x11")}});
    QImage img = waitForText();
    EXPECT_TRUE(contains(img, Font)) << "drawn on Xwayland: " << errors().toStdString();
    EXPECT_TRUE(endsByTerminate());

    struct Case {
        const char *what;
        QList<std::pair<QString, QString>> env;
        QString says;
    };
    const Case cases[] = {
        {"no compositor, no X display",
         {{"WAYLAND_DISPLAY", "wayland-nothing-here"}, {"DISPLAY", ""}},
         "no display to run on"},
        {"Wayland forced without a compositor",
         {{"WAYLAND_DISPLAY", "wayland-nothing-here"}, {"TAVRIN_FRONTEND", "wayland"}},
         "TAVRIN_FRONTEND=wayland"},
        {"X11 forced without Xwayland", {{"DISPLAY", ""}, {"TAVRIN_FRONTEND", "x11"}}, "DISPLAY"},
        {"--background without a compositor",
         {{"WAYLAND_DISPLAY", "wayland-nothing-here"}},
         "--background"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool background = QString::fromUtf8(c.what).startsWith(u"--background");
        start({background ? QStringLiteral("--background") : QStringLiteral("/s")}, c.env);
        EXPECT_EQ(exitCode(WaitMs), 1);
        const QString err = errors();
        EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
    }
}

// The settings dialog opens on Qt's Wayland platform when there is no X
// display, from WAYLAND_DISPLAY or the default socket; with an X display it
// stays on X11, also in a Wayland session; QT_QPA_PLATFORM decides when it
// is set. Enter moves from the interval field to OK and Enter there presses
// it, which writes the four files.
TEST_F(WaylandSaverTest, SettingsDialogOpensOnWaylandWithoutXAndOkSaves) {
    // The default display, wayland-0, for the case without WAYLAND_DISPLAY.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString defaultSocket = runtime + QStringLiteral("/wayland-0");
    const QString socket = runtime + u'/' + qEnvironmentVariable("WAYLAND_DISPLAY");
    const bool linked = socket != defaultSocket && QFile::link(socket, defaultSocket);
    ASSERT_TRUE(linked || QFileInfo::exists(defaultSocket));

    const struct {
        const char *what;
        QList<std::pair<QString, QString>> env;
        const char *shell;
    } cases[] = {
        {"WAYLAND_DISPLAY, no DISPLAY", {{"DISPLAY", ""}}, "xdg_shell"},
        {"the default socket only", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "xdg_shell"},
        {"an X display in a Wayland session", {{"XDG_SESSION_TYPE", "wayland"}}, "xwayland"},
        {"QT_QPA_PLATFORM=wayland beside an X display",
         {{"QT_QPA_PLATFORM", "wayland"}},
         "xdg_shell"},
    };
    const QStringList files{"tavrin.ini", "tavrin.T", "tavrin.F", "tavrin.S"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &f : files)
            QFile::remove(dir_.filePath(f));
        // Qt's Wayland platform plugin leaves a few of libwayland-client's
        // objects at exit, and is unloaded before the leak check, so no
        // suppression can name it: in the sanitizer build the dialog's own
        // leaks are left to its X11 runs.
        QList<std::pair<QString, QString>> env = c.env;
        if (qEnvironmentVariableIsSet("ASAN_OPTIONS") && qstrcmp(c.shell, "xdg_shell") == 0)
            env.append({QStringLiteral("ASAN_OPTIONS"),
                        qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0")});
        start({QStringLiteral("/c")}, env);
        QString shell;
        ASSERT_TRUE(waitFor([&] {
            shell = dialogShell();
            return !shell.isEmpty() || exitCode(0) != -1;
        })) << "the dialog's window is up, or tavrin has ended";
        EXPECT_EQ(shell, QString::fromLatin1(c.shell)) << errors().toStdString();
        // A key that comes before the window has the new keyboard's keymap
        // is lost: Enter twice again until the dialog has closed.
        for (int tries = 0; tries < 5 && exitCode(0) == -1; ++tries) {
            EXPECT_TRUE(client(QStringLiteral("wtype"),
                               {"-s", "700", "-k", "Return", "-s", "300", "-k", "Return"}));
            exitCode(3000);
        }
        EXPECT_EQ(exitCode(), 0) << errors().toStdString();
        for (const QString &f : files)
            EXPECT_TRUE(QFile::exists(dir_.filePath(f))) << f.toStdString();
    }
    if (linked)
        QFile::remove(defaultSocket);
}

// Without a display the dialog can open on, one line says why and the exit
// status is 1; a QT_QPA_PLATFORM that names X11 is not traded for Wayland.
TEST_F(WaylandSaverTest, SettingsDialogWithoutADisplaySaysWhy) {
    const struct {
        const char *what;
        QList<std::pair<QString, QString>> env;
        const char *says;
    } cases[] = {
        {"QT_QPA_PLATFORM=xcb without X",
         {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}},
         "QT_QPA_PLATFORM is xcb, but DISPLAY is not set"},
        {"no compositor, no X",
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-nothing-here"}},
         "wayland-nothing-here"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        start({QStringLiteral("/c")}, c.env);
        EXPECT_EQ(exitCode(WaitMs), 1);
        const QString err = errors();
        EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromLatin1(c.says))) << err.toStdString();
    }
}

// The README's swayidle recipe, with short timeouts: the saver after 1 s in
// the background, the lock after 6 s (which ends the saver first; here a
// marker file stands for swaylock) and the screen going off after 7 s. With
// -w swayidle waits for each command, so a saver run in the foreground held
// back every later timeout for as long as it ran.
TEST_F(WaylandSaverTest, SwayidleRecipeLetsTheLaterTimeoutsFireWhileTheSaverRuns) {
    const QString locked = dir_.filePath(QStringLiteral("locked"));
    const QString off = dir_.filePath(QStringLiteral("off"));
    const QString saver = exe_ + QStringLiteral(" /s");
    const QString endSaver = QStringLiteral("pkill -xf '%1'").arg(saver);
    const struct {
        const char *what;
        QString saverCommand;
        bool later; // the later timeouts fire while the saver runs
    } cases[] = {
        {"the saver in the background", saver + QStringLiteral(" &"), true},
        {"the saver in the foreground", saver, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(locked);
        QFile::remove(off);
        QProcess idle;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        e.remove(QStringLiteral("DISPLAY"));
        e.remove(QStringLiteral("QT_QPA_PLATFORM"));
        idle.setProcessEnvironment(e);
        QElapsedTimer clock;
        clock.start();
        startAs(idle, QStringLiteral("swayidle"),
                {"-w", "timeout", "1", c.saverCommand, "timeout", "6",
                 endSaver + QStringLiteral("; touch '%1'").arg(locked), "timeout", "7",
                 QStringLiteral("touch '%1'").arg(off)});
        ASSERT_TRUE(idle.waitForStarted(WaitMs));
        const QImage text = waitForText();
        EXPECT_TRUE(contains(text, Font)) << "swayidle started the saver";
        if (c.later) {
            EXPECT_TRUE(waitFor([&] { return QFile::exists(locked); })) << "the lock's timeout";
            EXPECT_TRUE(waitFor([&] {
                const QImage img = shot();
                return !img.isNull() && !contains(img, Font) && contains(img, Panel);
            })) << "the lock's timeout ended the saver";
            EXPECT_TRUE(waitFor([&] { return QFile::exists(off); })) << "the screen-off timeout";
        } else {
            // Well past the lock's and the screen-off's times.
            QThread::msleep(std::max<qint64>(0, 10000 - clock.elapsed()));
            EXPECT_FALSE(QFile::exists(locked));
            EXPECT_FALSE(QFile::exists(off));
            EXPECT_TRUE(contains(shot(), Font)) << "the saver still runs";
        }
        idle.kill();
        idle.waitForFinished(WaitMs);
        client(QStringLiteral("sh"), {"-c", endSaver + QStringLiteral("; true")});
    }
}

// The compositor going away ends the run with status 1 and one line.
TEST_F(WaylandSaverTest, LosingTheCompositorEndsWithOneLine) {
    start();
    ASSERT_TRUE(contains(waitForText(), Font)) << errors().toStdString();
    swaymsg({QStringLiteral("exit")}); // may end before it answers
    EXPECT_EQ(exitCode(WaitMs), 1);
    EXPECT_EQ(errors(), QStringLiteral("tavrin: lost the connection to the Wayland display\n"));
}

} // namespace
