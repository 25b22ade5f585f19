// The saver on scaled desktops and on several monitors, as a person sees it:
// the built tavrin runs from a temporary folder on an Xvfb display whose
// monitors the test lays out with RandR (xrandr), under Qt scale factors 1
// and 2 or the X resources' Xft.dpi, and the test reads the whole root
// window back from the X server.
#include "ProcessTestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegion>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr int WaitMs = 10000;
constexpr int BackColorValue = 0x00603010;
const QRgb Back = qRgb(0x10, 0x30, 0x60);
constexpr int FontColorValue = 0x0000FFFF; // yellow
const QRgb Font = qRgb(0xFF, 0xFF, 0x00);
constexpr int FontPoints = 20; // 27 pixels at 96 dots per inch

bool waitFor(const std::function<bool()> &done, int timeoutMs = WaitMs) {
    return tavrin::test::pollUntil(done, timeoutMs);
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

// A connection of the test's own to the display.
class Display {
public:
    Display() : c_(xcb_connect(nullptr, nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~Display() { xcb_disconnect(c_); }
    xcb_connection_t *c() { return c_; }
    xcb_window_t root() const { return screen_->root; }

    // The root window's picture, the whole virtual screen, taken while the
    // server serves no other client so that no half-drawn frame is read.
    QImage shot() {
        xcb_grab_server(c_);
        QImage img = readRoot();
        xcb_ungrab_server(c_);
        xcb_flush(c_);
        return img;
    }

    // The root window's size now: a mode change resizes it after the
    // connection was set up.
    QSize rootSize() {
        xcb_get_geometry_reply_t *g =
            xcb_get_geometry_reply(c_, xcb_get_geometry(c_, root()), nullptr);
        if (!g)
            return {};
        const QSize size(g->width, g->height);
        std::free(g);
        return size;
    }

private:
    QImage readRoot() {
        const QSize size = rootSize();
        const int w = size.width(), h = size.height();
        if (w <= 0 || h <= 0)
            return {};
        QImage img(w, h, QImage::Format_RGB32);
        const int band = 128;
        for (int y = 0; y < h; y += band) {
            const int rows = std::min(band, h - y);
            xcb_get_image_reply_t *r =
                xcb_get_image_reply(c_,
                                    xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), 0,
                                                  int16_t(y), uint16_t(w), uint16_t(rows), ~0u),
                                    nullptr);
            if (!r)
                return {};
            const uint8_t *data = xcb_get_image_data(r);
            for (int row = 0; row < rows; ++row) {
                auto *line = reinterpret_cast<QRgb *>(img.scanLine(y + row));
                std::memcpy(line, data + size_t(row) * size_t(w) * 4, size_t(w) * 4);
                for (int x = 0; x < w; ++x)
                    line[x] |= 0xff000000;
            }
            std::free(r);
        }
        return img;
    }

    xcb_connection_t *c_;
    xcb_screen_t *screen_;
};

// The rows of `r` holding a pixel of exactly `c`, as [first, last].
std::pair<int, int> rowsWith(const QImage &img, const QRect &r, QRgb c) {
    int first = -1, last = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            if ((line[x] | 0xff000000) == c) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    }
    return {first, last};
}

// The runs of rows of `r` holding text in the font colour, top to bottom.
QList<std::pair<int, int>> textBlocks(const QImage &img, const QRect &r) {
    QList<std::pair<int, int>> blocks;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const bool text = rowsWith(img, QRect(r.left(), y, r.width(), 1), Font).first >= 0;
        if (text && (blocks.isEmpty() || blocks.last().second != y - 1))
            blocks.append({y, y});
        else if (text)
            blocks.last().second = y;
    }
    return blocks;
}

// The newest text is in the bottom text row of `r`, and the row pitch is the
// font's cell at `scale`: the text keeps its physical size.
void expectTextOnTheBottomRow(const QList<std::pair<int, int>> &blocks, const QRect &r,
                              qreal scale) {
    ASSERT_GE(blocks.size(), 2);
    const int cell = qRound(27 * scale);
    // Every line is the same, in capitals without descenders: the lines are
    // blocks of rows whose tops are a pitch apart.
    const int pitch = blocks.last().first - blocks[blocks.size() - 2].first;
    EXPECT_GE(pitch, cell - 1);
    EXPECT_LE(pitch, cell + cell / 3);
    // The rows are counted from the top; below the last whole one there
    // is less than a row left.
    const int rowTop = r.top() + (r.height() / pitch - 1) * pitch;
    EXPECT_GE(blocks.last().first, rowTop);
    EXPECT_LT(blocks.last().second, rowTop + pitch);
    EXPECT_GT(blocks.last().second - blocks.last().first + 1, cell / 2);
}

// At least three lines a constant pitch apart: a whole frame, not one that
// was read while a tick was half drawn.
bool wholeFrame(const QList<std::pair<int, int>> &blocks) {
    if (blocks.size() < 3)
        return false;
    const int pitch = blocks[1].first - blocks[0].first;
    for (qsizetype i = 2; i < blocks.size(); ++i)
        if (blocks[i].first - blocks[i - 1].first != pitch)
            return false;
    return true;
}

bool cornersAre(const QImage &img, const QRect &r, QRgb c) {
    for (QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        if (img.pixel(corner) != c)
            return false;
    return true;
}

struct Monitor {
    QString name;
    QRect rect;
    bool primary;
};

// Replaces the display's monitors by `monitors` (RandR user monitors). The
// first takes over the one output, unless `overScreensOwn`: then the output
// keeps its own monitor, the whole screen, and the user monitors are virtual
// parts of it (a monitor split with xrandr --setmonitor).
void layOut(const QList<Monitor> &monitors, bool overScreensOwn = false) {
    const QString list = output("xrandr", {"--listmonitors"});
    static const QRegularExpression userMonitor(R"(^\s*\d+: \*?([A-Za-z]+) )",
                                                QRegularExpression::MultilineOption);
    for (auto m = userMonitor.globalMatch(list); m.hasNext();)
        run("xrandr", {"--delmonitor", m.next().captured(1)});
    bool first = !overScreensOwn;
    for (const Monitor &m : monitors) {
        const QString geometry = QStringLiteral("%1/300x%2/200+%3+%4")
                                     .arg(m.rect.width())
                                     .arg(m.rect.height())
                                     .arg(m.rect.x())
                                     .arg(m.rect.y());
        ASSERT_TRUE(run("xrandr", {"--setmonitor", (m.primary ? "*" : "") + m.name, geometry,
                                   first ? "screen" : "none"}))
            << m.name.toStdString();
        first = false;
    }
}

class SaverFolder {
public:
    SaverFolder() {
        exe = dir.filePath("tavrin");
        EXPECT_TRUE(QFile::copy(TAVRIN_EXE, exe));
        write("tavrin.ini", QStringLiteral("[Font]\r\nColor=%1\r\nSize=%2\r\nName=IPAGothic\r\n"
                                           "[Etc]\r\nBackColor=%3\r\nInterval=700\r\n")
                                .arg(FontColorValue)
                                .arg(FontPoints)
                                .arg(BackColorValue)
                                .toUtf8());
        // Line after line: in step mode the bottom row always shows the
        // newest one.
        QByteArray text;
        for (int i = 0; i < 300; ++i)
            text += "HIDPI TEXT\r\n";
        write("tavrin.T", text);
    }
    void write(const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QTemporaryDir dir;
    QString exe;
};

class Saver {
public:
    Saver(const QString &program, const QStringList &args, qreal scale) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_SCALE_FACTOR", QString::number(scale));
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
    bool endsWithinMs(int ms) {
        process.waitForFinished(ms);
        return process.state() == QProcess::NotRunning &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QProcess process;
};

struct LayoutCase {
    const char *name;
    QList<Monitor> monitors;
    bool overScreensOwn = false; // see layOut
};

const LayoutCase layouts[] = {
    {"one monitor", {{"A", QRect(0, 0, 3840, 1080), true}}},
    {"primary on the left",
     {{"L", QRect(0, 0, 1920, 1080), true}, {"R", QRect(1920, 0, 1920, 1080), false}}},
    {"primary on the right",
     {{"L", QRect(0, 0, 1920, 1080), false}, {"R", QRect(1920, 0, 1920, 1080), true}}},
    // Clone mode: two monitors at one place.
    {"mirrored", {{"A", QRect(0, 0, 1920, 1080), true}, {"B", QRect(0, 0, 1920, 1080), false}}},
    // The screen's own monitor overlaps the two it was split into.
    {"split, primary on the left",
     {{"L", QRect(0, 0, 1920, 1080), true}, {"R", QRect(1920, 0, 1920, 1080), false}},
     true},
    {"split, primary on the right",
     {{"L", QRect(0, 0, 1920, 1080), false}, {"R", QRect(1920, 0, 1920, 1080), true}},
     true},
};

// Full screen: the primary monitor shows the text on its bottom row at its
// physical size, every monitor shows the background colour up to its
// corners, and only the primary monitor has text, also where another
// monitor shows the same place or overlaps it.
TEST(SaverScreens, FullScreenCoversEveryMonitorAndDrawsOnThePrimaryOne) {
    SaverFolder folder;
    Display display;
    for (qreal scale : {1.0, 2.0}) {
        for (const LayoutCase &layout : layouts) {
            SCOPED_TRACE(QStringLiteral("scale %1, %2").arg(scale).arg(layout.name).toStdString());
            layOut(layout.monitors, layout.overScreensOwn);
            QRect primary;
            for (const Monitor &m : layout.monitors)
                if (m.primary)
                    primary = m.rect;
            const QPoint middle = primary.center();
            ASSERT_TRUE(run("xdotool", {"mousemove", QString::number(middle.x()),
                                        QString::number(middle.y())}));
            Saver saver(folder.exe, {"/s"}, scale);

            // Every monitor shows the background colour up to its corners,
            // and only the primary one text.
            QImage shot;
            QList<std::pair<int, int>> blocks;
            ASSERT_TRUE(waitFor([&] {
                shot = display.shot();
                bool covered = true;
                for (const Monitor &m : layout.monitors)
                    covered = covered && cornersAre(shot, m.rect, Back);
                blocks = textBlocks(shot, primary);
                return covered && wholeFrame(blocks);
            })) << "the monitors were not all covered, or no text appeared";
            expectTextOnTheBottomRow(blocks, primary, scale);
            for (const Monitor &m : layout.monitors) {
                if (m.primary)
                    continue;
                for (const QRect &r : QRegion(m.rect) - primary)
                    EXPECT_EQ(rowsWith(shot, r, Font).first, -1)
                        << "text on covered monitor " << m.name.toStdString();
            }

            // A movement on any monitor ends the run.
            const QRect last = layout.monitors.last().rect;
            ASSERT_TRUE(run("xdotool", {"mousemove", QString::number(last.center().x() + 7),
                                        QString::number(last.center().y() + 3)}));
            EXPECT_TRUE(saver.endsWithinMs(2000));
        }
    }
}

// Sets the display's X resources to `resources` for as long as it lives (as
// xrdb does for a desktop's session), then removes them.
class Resources {
public:
    explicit Resources(const QByteArray &resources) {
        QProcess p;
        p.start("xrdb", {"-merge", "-nocpp", "-"});
        p.write(resources);
        p.closeWriteChannel();
        ok = p.waitForFinished(WaitMs) && p.exitCode() == 0;
    }
    ~Resources() { run("xrdb", {"-remove"}); }
    bool ok = false;
};

// A desktop that sets its scale in the X resources (Xft.dpi: 192, as the
// desktops' display settings write it): the full-screen text takes the
// scale of 2, at its physical size, without any variable of the
// environment asking for it.
TEST(SaverScreens, ADesktopsXftDpiScalesTheText) {
    SaverFolder folder;
    Display display;
    layOut(layouts[0].monitors);
    const Resources resources("Xft.dpi:\t192\n");
    ASSERT_TRUE(resources.ok);
    const QRect screen = layouts[0].monitors.first().rect;
    ASSERT_TRUE(run("xdotool", {"mousemove", "300", "250"}));
    Saver saver(folder.exe, {"/s"}, 1.0);
    QImage shot;
    QList<std::pair<int, int>> blocks;
    ASSERT_TRUE(waitFor([&] {
        shot = display.shot();
        blocks = textBlocks(shot, screen);
        return cornersAre(shot, screen, Back) && wholeFrame(blocks);
    })) << "no text appeared";
    expectTextOnTheBottomRow(blocks, screen, 2.0);
    ASSERT_TRUE(run("xdotool", {"mousemove", "301", "250"}));
    EXPECT_TRUE(saver.endsWithinMs(2000));
}

// Gives the one output of the display the modes `sizes` (each named by its
// size) besides the one it has.
void addModes(const QList<QSize> &sizes) {
    for (const QSize &size : sizes) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const int w = size.width(), h = size.height();
        ASSERT_TRUE(
            run("xrandr", {"--newmode", name, "60", QString::number(w), QString::number(w + 1),
                           QString::number(w + 2), QString::number(w + 3), QString::number(h),
                           QString::number(h + 1), QString::number(h + 2), QString::number(h + 3)}))
            << name.toStdString();
        ASSERT_TRUE(run("xrandr", {"--addmode", "screen", name})) << name.toStdString();
    }
}

// Switches the output to the mode of `size`; the screen takes that size.
void setMode(const QSize &size) {
    ASSERT_TRUE(run("xrandr", {"--output", "screen", "--mode",
                               QStringLiteral("%1x%2").arg(size.width()).arg(size.height())}));
}

// The saver window's place on the X server, as "WxH+X+Y".
std::string saverWindowGeometry() {
    static const QRegularExpression window(
        R"re("ScreenSaverForm": \(.*\)\s+(\d+x\d+[+-]\d+[+-]\d+))re");
    return window.match(output("xwininfo", {"-root", "-children"})).captured(1).toStdString();
}

struct ModeChange {
    const char *name;
    QSize before;
    QSize after;
};

// Full screen, the monitor's mode changes while the saver runs: the window
// covers the monitor at its new size up to its corners, the text goes on
// from the new bottom row, and the change alone does not end the run.
TEST(SaverScreens, FullScreenFollowsAModeChangeOfItsMonitor) {
    SaverFolder folder;
    Display display;
    const ModeChange changes[] = {
        {"only taller", QSize(1920, 700), QSize(1920, 1080)},
        {"smaller both ways", QSize(1920, 1080), QSize(1280, 700)},
    };
    addModes({QSize(1920, 700), QSize(1920, 1080), QSize(1280, 700)});
    for (qreal scale : {1.0, 2.0}) {
        for (const ModeChange &change : changes) {
            SCOPED_TRACE(QStringLiteral("scale %1, %2").arg(scale).arg(change.name).toStdString());
            setMode(change.before);
            // Inside the monitor at either size: the server has no reason to
            // move the pointer.
            ASSERT_TRUE(run("xdotool", {"mousemove", "200", "150"}));
            Saver saver(folder.exe, {"/s"}, scale);
            const QRect before(QPoint(0, 0), change.before);
            QImage shot;
            QList<std::pair<int, int>> blocks;
            ASSERT_TRUE(waitFor([&] {
                shot = display.shot();
                if (shot.size() != change.before)
                    return false;
                blocks = textBlocks(shot, before);
                return cornersAre(shot, before, Back) && wholeFrame(blocks);
            })) << "no text before the change";

            setMode(change.after);
            const QRect after(QPoint(0, 0), change.after);
            ASSERT_TRUE(waitFor([&] {
                shot = display.shot();
                if (shot.size() != change.after)
                    return false;
                blocks = textBlocks(shot, after);
                return cornersAre(shot, after, Back) && wholeFrame(blocks) &&
                       blocks.last().second > after.bottom() - qRound(27 * scale) * 2;
            })) << "the window did not follow the new mode";
            expectTextOnTheBottomRow(blocks, after, scale);
            EXPECT_EQ(saverWindowGeometry(), QStringLiteral("%1x%2+0+0")
                                                 .arg(change.after.width())
                                                 .arg(change.after.height())
                                                 .toStdString());
            EXPECT_EQ(saver.process.state(), QProcess::Running) << "the mode change ended the run";

            ASSERT_TRUE(run("xdotool", {"mousemove", "300", "250"}));
            EXPECT_TRUE(saver.endsWithinMs(2000));
        }
    }
}

// A window of the test's own that a preview is put into.
class Host {
public:
    Host(Display &d, const QRect &r) : d_(d), id(xcb_generate_id(d.c())) {
        const uint32_t values[] = {0x000000};
        xcb_create_window(d.c(), XCB_COPY_FROM_PARENT, id, d.root(), int16_t(r.x()), int16_t(r.y()),
                          uint16_t(r.width()), uint16_t(r.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
                          values);
        const uint32_t override[] = {1};
        xcb_change_window_attributes(d.c(), id, XCB_CW_OVERRIDE_REDIRECT, override);
        xcb_map_window(d.c(), id);
        xcb_flush(d.c());
    }
    ~Host() {
        xcb_destroy_window(d_.c(), id);
        xcb_flush(d_.c());
    }
    Display &d_;
    xcb_window_t id;
};

// A preview fills its host's pixels exactly, odd sizes included, with its
// text on the host's bottom row at the font's physical size.
TEST(SaverScreens, APreviewFillsItsHostExactlyAtEveryScale) {
    SaverFolder folder;
    Display display;
    layOut(layouts[0].monitors);
    for (qreal scale : {1.0, 2.0}) {
        for (QRect r : {QRect(200, 150, 400, 300), QRect(700, 100, 301, 227)}) {
            SCOPED_TRACE(QStringLiteral("scale %1, %2x%3")
                             .arg(scale)
                             .arg(r.width())
                             .arg(r.height())
                             .toStdString());
            Host host(display, r);
            Saver saver(folder.exe, {"/p", QString::number(host.id)}, scale);
            QImage shot;
            QList<std::pair<int, int>> blocks;
            ASSERT_TRUE(waitFor([&] {
                shot = display.shot();
                blocks = textBlocks(shot, r);
                return cornersAre(shot, r, Back) && wholeFrame(blocks);
            })) << "the preview did not fill its host";
            EXPECT_NE(shot.pixel(r.right() + 1, r.bottom()), Back) << "drawn beyond the host";
            EXPECT_NE(shot.pixel(r.right(), r.bottom() + 1), Back) << "drawn beyond the host";
            expectTextOnTheBottomRow(blocks, r, scale);
            const QString info = output("xwininfo", {"-children", "-id", QString::number(host.id)});
            EXPECT_TRUE(info.contains(QStringLiteral("%1x%2+0+0").arg(r.width()).arg(r.height())))
                << info.toStdString();
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
