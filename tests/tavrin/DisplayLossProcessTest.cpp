// The real executable when its X server dies under it: in the full-screen,
// preview and settings modes it must end on its own with a non-zero exit
// code and one line on standard error, never on a signal. Each case starts a
// private Xvfb, lets tavrin show its window, then kills the server.
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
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
        pollfd p{fds[0], POLLIN, 0};
        char buf[32] = {};
        int ready = -1;
        QElapsedTimer waited;
        waited.start();
        do {
            ready = poll(&p, 1, int(std::max<qint64>(0, 10000 - waited.elapsed())));
        } while (ready < 0 && errno == EINTR);
        ssize_t got = -1;
        if (pid_ > 0 && ready == 1) {
            do {
                got = read(fds[0], buf, sizeof buf - 1);
            } while (got < 0 && errno == EINTR);
        }
        if (got > 0)
            display_ = QStringLiteral(":") + QString::fromLatin1(buf).trimmed();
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
        // Its window is up and its event loop running well within this.
        EXPECT_FALSE(tavrin.waitForFinished(2500))
            << "ended before the server went: " << tavrin.readAllStandardError().toStdString();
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
