// The saver as a person sees it: the built tavrin runs from a temporary
// folder with its settings and list files on an Xvfb display, and the tests
// look at the screen from outside (screenshots of the root window, the X
// window tree) and drive it with xdotool. The test process is an X client of
// its own, which also makes the windows a preview is put into.
#include "ApplicationTestMain.h"
#include "ProcessTestUtil.h"
#include "TestFiles.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string_view>

namespace {

using tavrin::test::rowsWith;

constexpr int ScreenW = 1920;
constexpr int ScreenH = 1080;
constexpr int WaitMs = 10000; // the longest any wait may take before it fails
// An input or SIGTERM ends the run within this. A sanitizer build's saver
// walks its whole heap for leaks on the way out, which on a loaded machine
// alone can take over a second.
#if defined(__SANITIZE_ADDRESS__)
constexpr int ExitMs = 5000;
#else
constexpr int ExitMs = 1000;
#endif

// Settings colours (0x00BBGGRR) and what they look like.
constexpr int BackColorValue = 0x00603010;
const QColor Back(0x10, 0x30, 0x60);
constexpr int FontColorValue = 0x0000FFFF; // yellow
const QColor Font(0xFF, 0xFF, 0x00);

// Polls `done` (handling the test's own events) until it holds or the time is up.
bool waitFor(const std::function<bool()> &done, int timeoutMs = WaitMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

// True when another client holds both the keyboard and the pointer: a grab of
// them from a connection of our own fails. Closing that connection lets go of
// whatever it did grab.
bool inputGrabbedElsewhere() {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_grab_keyboard_reply_t *keyboard = xcb_grab_keyboard_reply(
        c,
        xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    xcb_grab_pointer_reply_t *pointer = xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                         XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool held = keyboard && keyboard->status == XCB_GRAB_STATUS_ALREADY_GRABBED && pointer &&
                      pointer->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    free(keyboard);
    free(pointer);
    xcb_disconnect(c);
    return held;
}

QImage screenshot() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

// Waits until the picture in `area` has changed twice: whatever was queued
// for the saver before this was called, its event loop has gone past it and
// drawn two ticks since.
bool drawsTwiceMore(const QRect &area) {
    QImage last = screenshot().copy(area);
    for (int change = 0; change < 2; ++change) {
        const bool changed = waitFor([&] {
            QImage now = screenshot().copy(area);
            if (now == last)
                return false;
            last = std::move(now);
            return true;
        });
        if (!changed)
            return false;
    }
    return true;
}

bool allPixels(const QImage &img, const QRect &r, const QColor &c) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != c.rgb())
                return false;
    return true;
}

bool run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(WaitMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString output(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(WaitMs);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

void movePointer(int x, int y) {
    ASSERT_TRUE(run("xdotool", {"mousemove", QString::number(x), QString::number(y)}));
    ASSERT_TRUE(waitFor([&] { return QCursor::pos() == QPoint(x, y); }));
}

// A copy of tavrin and its two modules with its four files in a folder of
// its own.
class SaverFolder {
public:
    SaverFolder() : exe(tavrin::test::copyTavrin(dir.path())) {}
    void write(const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Settings with the test colours, a 20-point font and `interval` ms ticks.
    void settings(int type, int interval) { write("tavrin.ini", settingsFile(type, interval)); }
    static QByteArray settingsFile(int type, int interval) {
        return QStringLiteral("[Source]\r\nType=%1\r\n[Font]\r\nColor=%2\r\nSize=20\r\n"
                              "Name=IPAGothic\r\n[Etc]\r\nBackColor=%3\r\nInterval=%4\r\n")
            .arg(type)
            .arg(FontColorValue)
            .arg(BackColorValue)
            .arg(interval)
            .toUtf8();
    }

    QTemporaryDir dir;
    QString exe;
};

// One run of the saver.
class Saver {
public:
    Saver(const QString &program, const QStringList &args,
          const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, args);
        EXPECT_TRUE(process.waitForStarted(WaitMs));
    }
    ~Saver() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(WaitMs);
        }
    }
    bool running() { return process.state() == QProcess::Running; }
    // True when the run ended with exit code 0 within `ms`.
    bool endsWithinMs(int ms) {
        waitFor([this] { return !running(); }, ms);
        return !running() && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    // Sends SIGTERM, as a saver host does; true when the run then ended by
    // that signal (not by an exit, which hosts log as abnormal) within `ms`.
    bool terminatesWithinMs(int ms) {
        ::kill(pid_t(process.processId()), SIGTERM);
        waitFor([this] { return !running(); }, ms);
        return !running() && process.exitStatus() == QProcess::CrashExit &&
               process.exitCode() == SIGTERM;
    }

    QProcess process;
};

// The full screen shows the background colour in both corners.
bool fullScreenShown() {
    const QImage s = screenshot();
    return s.pixelColor(0, 0) == Back && s.pixelColor(ScreenW - 1, ScreenH - 1) == Back;
}

// Watches the root window from a connection of its own (out of Qt's way):
// counts the windows that any client maps on it, and the window-manager
// state requests (_NET_WM_STATE client messages) any client sends to it.
// A client sends those with the structure and substructure-redirect masks;
// the server delivers them to every client that selected either on the root,
// so the watch selects structure notices besides the substructure ones (a
// redirect would make it the window manager).
class RootWatch {
public:
    RootWatch() {
        c_ = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_STATE";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr);
        netWmState_ = atom ? atom->atom : XCB_NONE;
        free(atom);
        sync();
    }
    ~RootWatch() { xcb_disconnect(c_); }
    int maps() {
        take();
        return maps_;
    }
    int stateRequests() {
        take();
        return stateRequests_;
    }

private:
    void sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    // Counts everything the server has sent so far.
    void take() {
        sync();
        while (xcb_generic_event_t *e = xcb_poll_for_event(c_)) {
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY)
                ++maps_;
            else if (type == XCB_CLIENT_MESSAGE &&
                     reinterpret_cast<xcb_client_message_event_t *>(e)->type == netWmState_)
                ++stateRequests_;
            free(e);
        }
    }
    xcb_connection_t *c_ = nullptr;
    xcb_atom_t netWmState_ = XCB_NONE;
    int maps_ = 0;
    int stateRequests_ = 0;
};

// A top-level window of the test that a preview is put into; counts its keys.
class HostWindow : public QWidget {
public:
    HostWindow() {
        setWindowTitle("host");
        setGeometry(200, 150, 400, 300);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::darkGreen);
        setPalette(p);
        setAutoFillBackground(true);
        setFocusPolicy(Qt::StrongFocus);
        show();
        waitFor([this] { return windowHandle() && windowHandle()->isExposed(); });
    }
    quint32 id() { return quint32(winId()); }
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

// The ids of the children of X window `id`, from xwininfo.
QStringList childrenOf(quint32 id) {
    const QString tree = output("xwininfo", {"-children", "-id", QString::number(id)});
    QStringList ids;
    const QRegularExpression child(R"(^\s+(0x[0-9a-f]+) .*\d+x\d+\+)",
                                   QRegularExpression::MultilineOption);
    for (auto m = child.globalMatch(tree); m.hasNext();)
        ids << m.next().captured(1);
    return ids;
}

class SaverE2E : public ::testing::Test {
protected:
    void SetUp() override { movePointer(960, 540); }
    SaverFolder folder;
};

// Shift_JIS typed text: "Line one 日本語" and "Line two".
const QByteArray TypedTextSjis = "Line one \x93\xfa\x96\x7b\x8c\xea\r\nLine two\r\n";

TEST_F(SaverE2E, TextAppearsOnTheBottomRowOverTheBackgroundAndMovesUp) {
    folder.settings(1, 400);
    folder.write("tavrin.T", TypedTextSjis);
    Saver saver(folder.exe, {"/s"});

    std::pair<int, int> first{-1, -1};
    QImage shot;
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        first = rowsWith(shot, Font);
        return first.first >= 0;
    })) << "no text in the font colour appeared";
    // The first line sits on the bottom row; everything above it is background.
    EXPECT_GT(first.first, ScreenH - 80);
    EXPECT_TRUE(allPixels(shot, QRect(0, 0, ScreenW, first.first - 4), Back));
    EXPECT_TRUE(allPixels(shot, QRect(ScreenW / 2, 0, ScreenW / 2, ScreenH), Back));

    ASSERT_TRUE(waitFor([&] { return rowsWith(screenshot(), Font).first < first.first - 10; }))
        << "the text did not move up";
    EXPECT_TRUE(saver.running());
}

// Each input ends the full-screen run at once; the file list (UTF-8 paths to
// a UTF-8 text file) is shown before.
TEST_F(SaverE2E, AKeyAClickAndAOnePixelMoveEachEndTheRun) {
    struct Case {
        const char *name;
        QStringList xdotool;
    } cases[] = {
        {"key", {"key", "a"}},
        {"click", {"click", "1"}},
        {"one-pixel move", {"mousemove_relative", "--", "1", "0"}},
    };
    folder.write("テキスト.txt", "UTF-8 の本文\nsecond\n");
    folder.write("tavrin.F", folder.dir.filePath("テキスト.txt").toUtf8() + "\r\n");
    folder.settings(0, 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        movePointer(960, 540);
        Saver saver(folder.exe, {"/s"});
        ASSERT_TRUE(waitFor([] { return rowsWith(screenshot(), Font).first >= 0; }));
        ASSERT_TRUE(waitFor(inputGrabbedElsewhere)) << "the saver holds no input grab";
        ASSERT_TRUE(run("xdotool", c.xdotool));
        EXPECT_TRUE(saver.endsWithinMs(ExitMs));
    }
}

// The wheel is no button of the run: X11 sends its notches as presses of
// buttons 4 to 7, and the run draws on through them; a real button after
// them still ends it.
TEST_F(SaverE2E, WheelNotchesDoNotEndTheRunAButtonAfterThemDoes) {
    folder.settings(1, 20);
    folder.write("tavrin.T", TypedTextSjis);
    Saver saver(folder.exe, {"/s"});
    ASSERT_TRUE(waitFor([] { return rowsWith(screenshot(), Font).first >= 0; }));
    ASSERT_TRUE(waitFor(inputGrabbedElsewhere)) << "the saver holds no input grab";
    for (const char *button : {"4", "5", "6", "7"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(run("xdotool", {"click", button}));
        ASSERT_TRUE(drawsTwiceMore(QRect(0, 0, ScreenW, ScreenH))) << "the saver stopped drawing";
        EXPECT_TRUE(saver.running());
    }
    ASSERT_TRUE(run("xdotool", {"click", "3"}));
    EXPECT_TRUE(saver.endsWithinMs(ExitMs));
}

TEST_F(SaverE2E, ThePointerInTheTopRowOrLeftColumnStopsTheRunBeforeAnyWindow) {
    folder.settings(1, 20);
    for (auto [x, y] : {std::pair{500, 0}, std::pair{0, 500}}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(x).arg(y).toStdString());
        movePointer(x, y);
        RootWatch watch;
        Saver saver(folder.exe, {"/s"});
        EXPECT_TRUE(saver.endsWithinMs(WaitMs));
        EXPECT_EQ(watch.maps(), 0);
    }
}

// Without a usable window id the preview runs full screen, without the
// pointer test.
TEST_F(SaverE2E, PreviewWithoutAWindowIdRunsFullScreen) {
    folder.settings(1, 20);
    for (const QStringList &args : {QStringList{"/p", "abc"}, QStringList{"/p:123"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        movePointer(0, 0);
        Saver saver(folder.exe, args);
        EXPECT_TRUE(waitFor(fullScreenShown));
        ASSERT_TRUE(waitFor(inputGrabbedElsewhere)) << "the saver holds no input grab";
        ASSERT_TRUE(run("xdotool", {"key", "a"}));
        EXPECT_TRUE(saver.endsWithinMs(ExitMs));
    }
}

TEST_F(SaverE2E, PreviewRunsInsideTheGivenWindowAndIgnoresItsInput) {
    folder.settings(1, 20);
    folder.write("tavrin.T", TypedTextSjis);
    auto hostWindow = std::make_unique<HostWindow>();
    HostWindow &host = *hostWindow;
    Saver saver(folder.exe, {"/p", QString::number(host.id())});

    // The child is made first and mapped after, so wait for it to show.
    QStringList children;
    QString info;
    ASSERT_TRUE(waitFor([&] {
        children = childrenOf(host.id());
        if (children.isEmpty())
            return false;
        info = output("xwininfo", {"-id", children.first()});
        return info.contains("IsViewable");
    })) << "no child window shown in the host\n"
        << info.toStdString();
    EXPECT_TRUE(info.contains("Width: 400")) << info.toStdString();
    EXPECT_TRUE(info.contains("Height: 300")) << info.toStdString();
    EXPECT_TRUE(info.contains("\"Veltora\"")) << info.toStdString();

    // The saver draws over the whole host: its background, then its text.
    ASSERT_TRUE(waitFor([] {
        const QImage s = screenshot();
        return s.pixelColor(200, 150) == Back && s.pixelColor(599, 449) != QColor(Qt::darkGreen) &&
               rowsWith(s.copy(200, 150, 400, 300), Font).first >= 0;
    }));
    const QImage s = screenshot();
    EXPECT_EQ(s.pixelColor(199, 149), QColor(Qt::black)) << "the saver drew outside the host";

    // The host's key presses reach the host and do not end the saver.
    ASSERT_TRUE(run("xdotool", {"windowfocus", "--sync", QString::number(host.id())}));
    movePointer(400, 300);
    ASSERT_TRUE(run("xdotool", {"key", "a", "click", "1"}));
    EXPECT_TRUE(waitFor([&] { return host.keys > 0; })) << "the key press did not reach the host";
    // Had the saver taken the input for its own, it would have stopped
    // drawing and ended instead of drawing on.
    EXPECT_TRUE(drawsTwiceMore(QRect(200, 150, 400, 300))) << "the saver stopped drawing";
    EXPECT_TRUE(saver.running());

    // When the host window goes away, the run ends.
    hostWindow.reset();
    EXPECT_TRUE(saver.endsWithinMs(WaitMs));
}

// A host made taller while the preview runs: the preview follows it, and
// the text comes on the new bottom row, over the background down to the
// host's new foot.
TEST_F(SaverE2E, APreviewFollowsItsHostMadeTaller) {
    folder.settings(1, 20);
    folder.write("tavrin.T", TypedTextSjis);
    HostWindow host; // 400 x 300 at (200, 150)
    Saver saver(folder.exe, {"/p", QString::number(host.id())});
    ASSERT_TRUE(waitFor([] {
        return rowsWith(screenshot().copy(200, 150, 400, 300), Font).first >= 0;
    })) << "no text in the preview";

    ASSERT_TRUE(run("xdotool", {"windowsize", QString::number(host.id()), "400", "500"}));
    std::pair<int, int> rows{-1, -1};
    QColor foot;
    const bool followed = waitFor([&] {
        const QImage s = screenshot().copy(200, 150, 400, 500);
        foot = s.pixelColor(399, 499);
        rows = rowsWith(s, Font);
        return foot == Back && rows.second >= 400;
    });
    EXPECT_TRUE(followed) << "host foot " << foot.name().toStdString() << ", text rows "
                          << rows.first << " to " << rows.second;
    EXPECT_TRUE(saver.running());
}

TEST_F(SaverE2E, PreviewOfAWindowThatDoesNotExistFailsWithAMessage) {
    folder.settings(1, 20);
    QProcess p;
    p.start(folder.exe, {"/p", "12345"});
    ASSERT_TRUE(p.waitForFinished(WaitMs));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains("12345")) << err.toStdString();
}

// A hosted saver never opens a window of its own for an error: the host
// holds the keyboard and pointer, so a message box could not be answered.
// The error goes to standard error and the text is drawn as usual.
TEST_F(SaverE2E, HostedErrorsGoToStandardErrorAndTheTextIsDrawn) {
    const QString media = QStringLiteral(TAVRIN_TEST_DATA "/media/");
    struct Case {
        const char *name;
        std::function<void(SaverFolder &)> soundList;
        const char *audioDriver;
        const char *reported; // part of the line on standard error
    } cases[] = {
        {"unreadable sound list",
         [](SaverFolder &f) {
             ASSERT_TRUE(QFile::link("/proc/self/mem", f.dir.filePath("tavrin.S")));
         },
         "disk", "tavrin.S"},
        {"a sound file no player opens",
         [&](SaverFolder &f) { f.write("tavrin.S", (media + "garbage.mid\r\n").toUtf8()); }, "disk",
         "garbage.mid"},
        {"no audio device",
         [&](SaverFolder &f) { f.write("tavrin.S", (media + "note.mid\r\n").toUtf8()); },
         "no-such-audio-driver", "note.mid"},
        // One line for the whole list, not one per file, and no crash.
        {"no sound module",
         [&](SaverFolder &f) {
             f.write("tavrin.S", (media + "note.mid\r\n" + media + "quiet.wav\r\n").toUtf8());
             ASSERT_TRUE(QFile::remove(f.dir.filePath("tavrin-sound.so")));
         },
         "disk", "sound module"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaverFolder folder;
        folder.settings(1, 20);
        folder.write("tavrin.ini",
                     "[Sound]\r\nSW=1\r\n[Font]\r\nColor=" + QByteArray::number(FontColorValue) +
                         "\r\nSize=20\r\n[Etc]\r\nBackColor=" + QByteArray::number(BackColorValue) +
                         "\r\nInterval=20\r\n");
        folder.write("tavrin.T", TypedTextSjis);
        c.soundList(folder);
        HostWindow host;
        RootWatch watch;
        QProcess saver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SDL_AUDIODRIVER", c.audioDriver);
        env.insert("SDL_DISKAUDIOFILE", folder.dir.filePath("out.raw"));
        env.insert("XDG_RUNTIME_DIR", folder.dir.path());
        saver.setProcessEnvironment(env);
        saver.start(folder.exe, {"/p", QString::number(host.id())});
        ASSERT_TRUE(saver.waitForStarted(WaitMs));

        EXPECT_TRUE(waitFor([&] {
            return rowsWith(screenshot().copy(200, 150, 400, 300), Font).first >= 0;
        })) << "no text in the host";
        QString err;
        EXPECT_TRUE(waitFor([&] {
            err += QString::fromLocal8Bit(saver.readAllStandardError());
            return err.contains(c.reported);
        })) << err.toStdString();
        EXPECT_TRUE(err.contains("tavrin: ")) << err.toStdString();
        EXPECT_EQ(watch.maps(), 0) << "a window of its own appeared";
        EXPECT_EQ(saver.state(), QProcess::Running);
        saver.terminate();
        EXPECT_TRUE(saver.waitForFinished(WaitMs));
        err += QString::fromLocal8Bit(saver.readAllStandardError());
        EXPECT_EQ(err.count(QStringLiteral("tavrin: ")), 1) << err.toStdString();
    }
}

// The visual of a host window: the root's, a 32-bit TrueColor one (as a host
// made for a compositor may have), or a DirectColor one, whose pixels the
// saver's bitmap cannot be written to as they are.
enum class HostVisual { Root, Depth32, DirectColor };

// A host window of a connection of its own, destroyed at a moment the test
// chooses.
class RawHost {
public:
    explicit RawHost(uint16_t width = 400, uint16_t height = 300,
                     HostVisual kind = HostVisual::Root)
        : c_(xcb_connect(nullptr, nullptr)), id(xcb_generate_id(c_)) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        xcb_visualid_t visual = XCB_COPY_FROM_PARENT;
        uint8_t depth = 0;
        for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if ((kind == HostVisual::Depth32 && d.data->depth == 32) ||
                    (kind == HostVisual::DirectColor && d.data->depth == 24 &&
                     v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR)) {
                    visual = v.data->visual_id;
                    depth = d.data->depth;
                }
        EXPECT_TRUE(kind == HostVisual::Root || visual != XCB_COPY_FROM_PARENT)
            << "the server has no such visual";
        if (visual == XCB_COPY_FROM_PARENT) {
            const uint32_t values[] = {1};
            xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, screen->root, 200, 150, width, height,
                              0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                              XCB_CW_OVERRIDE_REDIRECT, values);
        } else {
            // Another visual than its parent's needs a colormap, another
            // depth a border.
            const xcb_colormap_t colormap = xcb_generate_id(c_);
            xcb_create_colormap(c_, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
            const uint32_t values[] = {0, 1, colormap};
            xcb_create_window(c_, depth, id, screen->root, 200, 150, width, height, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                              XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP,
                              values);
        }
        xcb_map_window(c_, id);
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~RawHost() { xcb_disconnect(c_); }
    void destroy() {
        xcb_destroy_window(c_, id);
        xcb_flush(c_);
    }
    xcb_connection_t *c_;
    xcb_window_t id;
};

// However early the host goes, also while the window is still being made,
// the run ends and no window of the saver's is left on the screen.
TEST_F(SaverE2E, AHostThatGoesWhileTheWindowIsMadeEndsTheRun) {
    folder.settings(1, 20);
    folder.write("tavrin.T", TypedTextSjis);
    for (int delayMs : {0, 20, 60, 120, 200, 300, 450, 700}) {
        SCOPED_TRACE(delayMs);
        RawHost host;
        RootWatch watch;
        QProcess saver;
        saver.setProcessChannelMode(QProcess::ForwardedChannels);
        saver.start(folder.exe, {"/p", QString::number(host.id)});
        ASSERT_TRUE(saver.waitForStarted(WaitMs));
        QThread::msleep(delayMs);
        host.destroy();
        EXPECT_TRUE(saver.waitForFinished(WaitMs)) << "the run went on without its host";
        EXPECT_EQ(watch.maps(), 0) << "the window showed up outside its host";
        if (saver.state() != QProcess::NotRunning) {
            saver.kill();
            saver.waitForFinished(WaitMs);
        }
    }
}

// A host window larger than any picture that can be held in memory: the run
// says so in one line and ends with status 1 instead of aborting.
TEST_F(SaverE2E, AHostTooLargeForAPictureEndsTheRunWithAMessage) {
    folder.settings(1, 20);
    folder.write("tavrin.T", TypedTextSjis);
    RawHost host(65535, 65535);
    QProcess saver;
    saver.start(folder.exe, {"/p", QString::number(host.id)});
    ASSERT_TRUE(saver.waitForStarted(WaitMs));
    const bool ended = saver.waitForFinished(WaitMs);
    if (!ended) {
        saver.kill();
        saver.waitForFinished(WaitMs);
    }
    ASSERT_TRUE(ended) << "the run went on";
    EXPECT_EQ(saver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(saver.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(saver.readAllStandardError());
    EXPECT_TRUE(err.contains("tavrin: a picture of 65535 x 65535 pixels cannot be held in memory"))
        << err.toStdString();
}

// A saver host runs tavrin through /bin/sh with XSCREENSAVER_WINDOW set
// (hexadecimal from XScreenSaver, decimal from xsecurelock) and ends it with
// SIGTERM, by which the saver then ends.
TEST_F(SaverE2E, HostedTheWayScreenSaverHostsRunItAndEndedBySigterm) {
    folder.settings(1, 20);
    folder.write("tavrin.T", TypedTextSjis);
    const struct {
        const char *format;
        const char *command;
    } cases[] = {
        {"0x%1", "exec tavrin /p $XSCREENSAVER_WINDOW"},
        {"%1", "exec tavrin /p $XSCREENSAVER_WINDOW"},
        {"0x%1", "exec tavrin --root"},
        {"%1", "exec tavrin -window-id $XSCREENSAVER_WINDOW"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.command);
        HostWindow host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString id = QString(c.format).arg(host.id(), 0, c.format[0] == '0' ? 16 : 10);
        env.insert("XSCREENSAVER_WINDOW", id);
        env.insert("PATH", folder.dir.path() + ":" + env.value("PATH"));
        Saver saver("/bin/sh", {"-c", c.command}, env);
        ASSERT_TRUE(waitFor([&] { return !childrenOf(host.id()).isEmpty(); }));
        ASSERT_TRUE(waitFor([] { return screenshot().pixelColor(300, 250) == Back; }));
        EXPECT_TRUE(saver.terminatesWithinMs(ExitMs));
    }
}

// A hosted saver draws in a child window of its own inside the host's and
// asks no window manager for anything: a host that watches the root (a
// screen locker) sees no _NET_WM_STATE request from it, and no window of its
// own mapped on the root, from its start through a resize of the host.
TEST_F(SaverE2E, AHostedSaverSendsNoWindowManagerStateRequests) {
    folder.settings(1, 20);
    folder.write("tavrin.T", TypedTextSjis);
    const struct {
        const char *option;
        const char *id; // the host's id as "dec" or "hex"; nullptr: in $XSCREENSAVER_WINDOW
        HostVisual visual;
    } cases[] = {
        {"/p", "dec", HostVisual::Root},        {"--window-id", "hex", HostVisual::Root},
        {"--root", nullptr, HostVisual::Root},  {"/p", "dec", HostVisual::Depth32},
        {"/p", "dec", HostVisual::DirectColor},
    };
    for (const auto &c : cases) {
        const char *const visuals[] = {"root", "32-bit", "DirectColor"};
        SCOPED_TRACE(std::string(c.option) + " in a host of the " + visuals[int(c.visual)] +
                     " visual");
        // 400 x 300 at (200, 150); its connection sends no requests either.
        RawHost host(400, 300, c.visual);
        RootWatch watch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("XSCREENSAVER_WINDOW");
        QStringList args{c.option};
        if (!c.id)
            env.insert("XSCREENSAVER_WINDOW", QString::number(host.id));
        else if (c.id == std::string_view("hex"))
            args << "0x" + QString::number(host.id, 16);
        else
            args << QString::number(host.id);
        Saver saver(folder.exe, args, env);

        ASSERT_TRUE(waitFor([] {
            const QImage s = screenshot();
            return s.pixelColor(300, 250) == Back &&
                   rowsWith(s.copy(200, 150, 400, 300), Font).first >= 0;
        })) << "no picture in the host";
        ASSERT_TRUE(run("xdotool", {"windowsize", QString::number(host.id), "400", "500"}));
        EXPECT_TRUE(waitFor([] { return screenshot().pixelColor(599, 649) == Back; }))
            << "the picture did not follow the host";
        EXPECT_TRUE(drawsTwiceMore(QRect(200, 150, 400, 500))) << "the saver stopped drawing";

        EXPECT_EQ(watch.stateRequests(), 0);
        EXPECT_EQ(watch.maps(), 0) << "a window of its own appeared on the root";
        EXPECT_TRUE(saver.terminatesWithinMs(ExitMs));
    }
}

// An installed tavrin (scripts/test-installed.sh installs one to a temporary
// prefix and names it in TAVRIN_INSTALLED_EXE): its dialog finds the system's
// default settings, OK saves them into a new $XDG_CONFIG_HOME/tavrin/ and
// nothing beside the executable, and the saver run by a host, directly and
// through the xsecurelock saver script, draws with the user's settings.
TEST(InstalledSaverE2E, TheDialogSavesUnderXdgConfigHomeAndTheHostedSaverReadsIt) {
    const QString exe = qEnvironmentVariable("TAVRIN_INSTALLED_EXE");
    if (exe.isEmpty())
        GTEST_SKIP() << "no installed tavrin (TAVRIN_INSTALLED_EXE)";
    const QString bin = QFileInfo(exe).absolutePath();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString systemDir = tmp.filePath("etc/tavrin");
    ASSERT_TRUE(QDir().mkpath(systemDir));
    const auto put = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(systemDir + "/tavrin.ini", SaverFolder::settingsFile(1, 20));
    put(systemDir + "/tavrin.T", TypedTextSjis);
    const QStringList besideExe = QDir(bin).entryList(QDir::Files);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
    env.insert("XDG_CONFIG_DIRS", tmp.filePath("etc"));
    env.insert("PATH", bin + ":" + env.value("PATH"));
    env.remove("XSCREENSAVER_WINDOW");

    // The dialog, confirmed with a click on OK.
    movePointer(960, 540);
    QProcess dialog;
    dialog.setProcessEnvironment(env);
    dialog.start(exe, {"/c"});
    ASSERT_TRUE(dialog.waitForStarted(WaitMs));
    QString id;
    ASSERT_TRUE(waitFor([&] {
        id = output("xdotool", {"search", "--onlyvisible", "--name", "設定画面"})
                 .section('\n', 0, 0);
        return !id.trimmed().isEmpty();
    })) << "no settings dialog appeared";
    // The dialog is the installed module, in the install's library folder.
    const QString module = tavrin::test::mappedFile(dialog.processId(), "tavrin-dialog.so");
    EXPECT_TRUE(module.startsWith(QFileInfo(bin + "/..").canonicalFilePath() + "/lib"))
        << module.toStdString();
    EXPECT_TRUE(module.endsWith("/tavrin/tavrin-dialog.so")) << module.toStdString();
    int x = -1, y = -1;
    for (const QString &line :
         output("xdotool", {"getwindowgeometry", "--shell", id.trimmed()}).split('\n')) {
        if (line.startsWith("X="))
            x = line.mid(2).toInt();
        else if (line.startsWith("Y="))
            y = line.mid(2).toInt();
    }
    ASSERT_GE(x, 0);
    movePointer(x + 496 + 37, y + 8 + 12); // the OK button
    ASSERT_TRUE(run("xdotool", {"click", "1"}));
    ASSERT_TRUE(dialog.waitForFinished(WaitMs)) << "OK did not end the dialog";
    EXPECT_EQ(dialog.exitCode(), 0);

    const QDir user(tmp.filePath("config/tavrin"));
    EXPECT_EQ(user.entryList(QDir::Files, QDir::Name),
              QStringList({"tavrin.F", "tavrin.S", "tavrin.T", "tavrin.ini"}));
    QFile ini(user.filePath("tavrin.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("BackColor=" + QByteArray::number(BackColorValue)))
        << "the system's default did not reach the user's settings";
    EXPECT_EQ(QDir(bin).entryList(QDir::Files), besideExe) << "a file was written beside tavrin";

    // From now on only the user's own settings can give these colours.
    ASSERT_TRUE(QDir(systemDir).removeRecursively());
    QStringList commands{"exec tavrin --root"};
    const QString saverScript = qEnvironmentVariable("TAVRIN_INSTALLED_SAVER");
    if (!saverScript.isEmpty())
        commands << "exec " + saverScript;
    for (const QString &command : commands) {
        SCOPED_TRACE(command.toStdString());
        HostWindow host;
        env.insert("XSCREENSAVER_WINDOW", QString::number(host.id()));
        Saver saver("/bin/sh", {"-c", command}, env);
        ASSERT_TRUE(waitFor([&] { return !childrenOf(host.id()).isEmpty(); }));
        EXPECT_TRUE(waitFor([] {
            const QImage s = screenshot();
            return s.pixelColor(300, 250) == Back &&
                   rowsWith(s.copy(200, 150, 400, 300), Font).first >= 0;
        })) << "the user's colours and text did not appear";
        EXPECT_TRUE(saver.terminatesWithinMs(ExitMs));
    }
}

} // namespace

int main(int argc, char **argv) {
    return tavrin::test::runTestsWithApplication(argc, argv);
}
