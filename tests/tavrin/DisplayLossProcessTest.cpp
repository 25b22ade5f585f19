// The real executable when its X server dies under it: in the full-screen,
// preview and settings modes it must end on its own with a non-zero exit
// code and one line on standard error, never on a signal. Each case starts a
// private Xvfb, lets tavrin show its window, then kills the server.
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class PrivateXvfb {
public:
    // Tries a few times: on a busy machine a fresh server can lose the race
    // for its display number to another one.
    PrivateXvfb() {
        for (int attempt = 0; attempt < 3 && display_.isEmpty(); ++attempt) {
            start();
            if (!display_.isEmpty() && !answers()) {
                kill();
                display_.clear();
            }
        }
    }
    ~PrivateXvfb() { kill(); }
    PrivateXvfb(const PrivateXvfb &) = delete;
    PrivateXvfb &operator=(const PrivateXvfb &) = delete;

    const QString &display() const { return display_; }
    bool answers() const {
        QProcess p;
        p.start("xwininfo", {"-root", "-display", display_});
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    // Kills the server outright; a killed server leaves its socket and lock
    // behind, which would hold its display number for every later server.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            if (!display_.isEmpty()) {
                const QByteArray number = display_.mid(1).toLatin1();
                unlink(("/tmp/.X11-unix/X" + number).constData());
                unlink(("/tmp/.X" + number + "-lock").constData());
            }
        }
    }

private:
    void start() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // A child of an earlier round (a server, tavrin, xwininfo) ending
        // interrupts the wait with SIGCHLD: wait again rather than close
        // the pipe under the server, which then fails to report its display.
        // The server writes the number and the newline after it apart: the
        // pipe stays open up to the newline, as the server ends when it
        // cannot write it.
        std::string number;
        QElapsedTimer waited;
        waited.start();
        while (pid_ > 0 && number.find('\n') == std::string::npos) {
            pollfd p{fds[0], POLLIN, 0};
            const int ready = poll(&p, 1, int(std::max<qint64>(0, 10000 - waited.elapsed())));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready != 1)
                break;
            char buf[32];
            const ssize_t got = read(fds[0], buf, sizeof buf);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            number.append(buf, size_t(got));
        }
        if (number.find('\n') != std::string::npos)
            display_ = QStringLiteral(":") + QString::fromStdString(number).trimmed();
        close(fds[0]);
    }

    pid_t pid_ = -1;
    QString display_;
};

QProcessEnvironment envFor(const QString &display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("SDL_AUDIODRIVER", "dummy");
    // A runtime folder of its own: without one Qt says so on standard error
    // once the window is up, a line that is not the one looked for.
    static const QTemporaryDir runtime;
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    return env;
}

// The root window's id, which the preview takes as its parent.
QString rootWindow(const QString &display) {
    QProcess p;
    p.setProcessEnvironment(envFor(display));
    p.start("xwininfo", {"-root"});
    if (!p.waitForFinished(5000))
        return {};
    for (const QString &line : QString::fromLatin1(p.readAllStandardOutput()).split('\n')) {
        const int at = line.indexOf(QLatin1String("Window id: "));
        if (at >= 0) {
            bool ok = false;
            const uint id = line.mid(at + 11).section(' ', 0, 0).toUInt(&ok, 16);
            return ok ? QString::number(id) : QString();
        }
    }
    return {};
}

// Waits until a window shows on `display`, where nothing but `program` runs;
// false when the program ends first or none shows within 15 s.
bool windowShows(const QString &display, QProcess &program) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000 && program.state() == QProcess::Running) {
        QProcess search;
        search.setProcessEnvironment(envFor(display));
        search.start("xdotool", {"search", "--onlyvisible", "--name", "."});
        if (search.waitForFinished(5000) && !search.readAllStandardOutput().trimmed().isEmpty())
            return true;
        program.waitForFinished(100); // returns at once when it ends
    }
    return false;
}

TEST(DisplayLossProcess, EveryModeEndsWithAnExitCodeAndOneLine) {
    for (const char *mode : {"/s", "/p", "/c"}) {
        SCOPED_TRACE(mode);
        PrivateXvfb xvfb;
        ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
        QStringList args{QString::fromLatin1(mode)};
        if (args[0] == QLatin1String("/p")) {
            const QString root = rootWindow(xvfb.display());
            ASSERT_FALSE(root.isEmpty());
            args << root;
        }
        QProcess tavrin;
        tavrin.setProcessEnvironment(envFor(xvfb.display()));
        tavrin.start(TAVRIN_EXE, args);
        ASSERT_TRUE(tavrin.waitForStarted(5000));
        // A window is shown from the event loop: it runs once one shows.
        ASSERT_TRUE(windowShows(xvfb.display(), tavrin))
            << "no window before the server went: " << tavrin.readAllStandardError().toStdString();
        tavrin.readAllStandardError(); // what it said while running is not the point

        xvfb.kill();
        ASSERT_TRUE(tavrin.waitForFinished(15000)) << "still running without its display";
        const QString said = QString::fromLocal8Bit(tavrin.readAllStandardError()).trimmed();
        EXPECT_EQ(tavrin.exitStatus(), QProcess::NormalExit) << "ended by a signal";
        EXPECT_NE(tavrin.exitCode(), 0);
        EXPECT_EQ(
            said,
            QStringLiteral("tavrin: lost the connection to the X display %1").arg(xvfb.display()));
    }
}

} // namespace
