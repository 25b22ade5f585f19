// The settings dialog's module (tavrin-dialog.so): its one entry starts Qt
// for the dialog and shows it. The dialog opens on Qt's xcb platform when an
// X display answers, else on Qt's Wayland one (FrontEnd.h); Qt's own buttons
// and boxes speak Japanese, as the dialog does. The module links the dialog,
// Qt's widgets and its translations, so the executable's saver runs need
// none of them.
#include "DialogModule.h"
#include "FrontEnd.h"
#include "OsServices.h"
#include "QtDisplayLoss.h"
#include "QtOsServices.h"
#include "ScrnSaveSetupDlg.h"
#include "SettingsRecovery.h"
#include "StartupWarmUp.h"
#include "WaylandDisplay.h"
#include "X11Connection.h"
#include "X11Display.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// True when Qt's Wayland platform plugin is where Qt looks for it.
bool qtWaylandPluginInstalled() {
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString &folder : folders)
        if (QFileInfo::exists(folder + QStringLiteral("/platforms/libqwayland-generic.so")))
            return true;
    return false;
}

// The platform the dialog starts Qt on (see ChooseDialogPlatform); empty,
// with one line on standard error, when there is none.
QByteArray dialogPlatform() {
    tavrin::DialogPlatformFacts facts;
    facts.requested = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
    facts.display = qEnvironmentVariable("DISPLAY").toStdString();
    facts.xReachable = tavrin::X11DisplayReachable();
    facts.waylandNamed = tavrin::WaylandDisplayNamed();
    if (facts.waylandNamed) {
        std::string problem;
        facts.waylandAnswers = tavrin::WaylandDisplayAnswers(&problem);
        facts.waylandProblem = problem;
    }
    facts.waylandPlugin = qtWaylandPluginInstalled();
    const tavrin::DialogPlatformChoice choice = tavrin::ChooseDialogPlatform(facts);
    if (choice.platform.empty())
        std::fprintf(stderr, "%s\n", choice.reason.c_str());
    return QByteArray::fromStdString(choice.platform);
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

// Qt ends the process with an abort when it cannot reach its display, so
// the platform is chosen first. Unlike a saver run, the dialog keeps GLib's
// event loop, the input method and the session bus: the desktop's native
// file and colour boxes need GLib's loop, and its fields take text. The
// platform chosen is not handed down to the programs the dialog starts
// (Help's browser).
extern "C" __attribute__((visibility("default"))) int tavrin_run_settings_dialog_1(int argc,
                                                                                   char **argv) {
    // The module's own copy of the OS services: the cursor, the bell and the
    // desktop's handler come from Qt.
    tavrin::setOsServices(&tavrin::QtOsServices::instance());
    const QByteArray requested = qgetenv("QT_QPA_PLATFORM");
    const QByteArray platform = dialogPlatform();
    if (platform.isEmpty())
        return 1;
    // The font configuration and the xcb platform's libraries are loaded
    // beside Qt's start: the dialog's sample waits for them.
    tavrin::StartStartupWarmUp(platform.startsWith("xcb") ? "libQt6XcbQpa.so.6" : nullptr);
    if (requested.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    int appArgc = argc; // QApplication keeps a reference to it
    auto app = std::make_unique<QApplication>(appArgc, argv);
    if (requested.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    // Losing the X server ends the process with a line and exit code 1.
    tavrin::ArmQtDisplayLossExit(tavrin::X11DisplayConnection());
    installQtTranslation();
    tavrin::RecoverWrittenSettingsFolder();
    {
        tavrin::TScrnSaveSetupDlg dialog;
        dialog.exec();
    }
    tavrin::DisarmQtDisplayLossExit();
    app.reset();
    return 0;
}
