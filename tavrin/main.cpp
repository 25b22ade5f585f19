// tavrin's entry: wires the run modes to the saver window and the settings
// dialog. Qt is started only by the modes that need it, so the password mode
// works without a display.
#include "DisplayLoss.h"
#include "OsServices.h"
#include "ParentWnd.h"
#include "RunModes.h"
#include "SaverApp.h"
#include "ScrnSaveSetupDlg.h"
#include "X11Connection.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

int g_argc = 0;
char **g_argv = nullptr;
std::unique_ptr<QApplication> g_app;
QString g_title;       // the application title the mode asked for; empty: Qt's default
bool g_failed = false; // a mode that needs a window found no display or no window

// Starts Qt. Qt ends the process with an abort when it cannot reach its
// display, so that is asked first; without one this says so and returns false.
bool ensureApplication() {
    if (g_app)
        return true;
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    const bool wantsX = !platform || !*platform || std::string_view(platform).starts_with("xcb");
    if (wantsX && !tavrin::X11DisplayReachable()) {
        const char *display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "tavrin: cannot open the X display %s\n", display);
        else
            std::fprintf(stderr, "tavrin: no X display: DISPLAY is not set\n");
        return false;
    }
    g_app = std::make_unique<QApplication>(g_argc, g_argv);
    // Losing the X server later ends the process with a line and exit code 1.
    tavrin::ArmDisplayLossExit(tavrin::X11DisplayConnection());
    return true;
}

// Qt's own buttons and dialogs (file, font, colour boxes) speak Japanese,
// as the rest of the settings dialog does.
void installQtTranslation() {
    static QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
}

} // namespace

int main(int argc, char **argv) {
    // A file-size limit makes a write fail with an error the dialog reports,
    // like a full disk, instead of ending the process with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);

    g_argc = argc;
    g_argv = argv;

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    tavrin::ModeRunners runners;
    // Without a display the cursor cannot be read, so the full-screen run
    // does not start; that is a failure, unlike the cursor in the top row.
    runners.beforeCursorRead = [] {
        if (!ensureApplication())
            g_failed = true;
    };
    runners.settings = [] {
        if (!ensureApplication()) {
            g_failed = true;
            return;
        }
        installQtTranslation();
        auto *dialog = new tavrin::TScrnSaveSetupDlg();
        dialog->exec();
        delete dialog;
    };
    runners.setTitle = [](const QString &title) { g_title = title; };
    runners.saver = [] {
        if (!ensureApplication()) {
            g_failed = true;
            return;
        }
        if (!g_title.isEmpty())
            QGuiApplication::setApplicationDisplayName(g_title);
        if (!tavrin::RunSaverWindow(tavrin::ParentWnd, tavrin::os()))
            g_failed = true;
    };

    const tavrin::RunMode mode = tavrin::RunEntry(args, tavrin::os(), runners);
    tavrin::DisarmDisplayLossExit();
    g_app.reset();
    return g_failed ? 1 : tavrin::EntryExitCode(mode);
}
