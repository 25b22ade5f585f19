#include "RunModes.h"

#include "OsServices.h"
#include "ParentWnd.h"

#include <charconv>
#include <cstdio>

#ifndef TAVRIN_VERSION
#define TAVRIN_VERSION "unknown"
#endif

namespace tavrin {

QStringList NonEmptyArguments(const QStringList &args) {
    QStringList out;
    for (const QString &a : args)
        if (!a.isEmpty())
            out << a;
    return out;
}

QString MakeModeArg(const QStringList &args) {
    const QStringList a = NonEmptyArguments(args);
    if (a.isEmpty())
        return QStringLiteral("/C");
    QString s = a.first();
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return s;
}

RunMode ChooseMode(const QString &modeArg) {
    if (modeArg.size() < 2)
        return RunMode::FullScreen;
    switch (modeArg.at(1).unicode()) {
    case u'A':
        return RunMode::PasswordChange;
    case u'C':
        return RunMode::Settings;
    case u'P':
        return RunMode::Preview;
    default:
        return RunMode::FullScreen;
    }
}

qint32 ParseParentWnd(const QStringList &args) {
    const QStringList a = NonEmptyArguments(args);
    if (a.size() < 2)
        return 0;
    return ParseWindowId(a.at(1));
}

qint32 ParseWindowId(const QString &s) {
    // from_chars takes ASCII digits only, and no blanks; a character beyond
    // Latin-1 becomes '?', which is none.
    const auto whole = [](QStringView text, auto &value, int base) {
        const QByteArray bytes = text.toLatin1();
        const char *const end = bytes.constData() + bytes.size();
        const auto [stop, error] = std::from_chars(bytes.constData(), end, value, base);
        return error == std::errc() && stop == end;
    };
    // Hexadecimal: the full 32-bit pattern, no sign.
    if (s.startsWith(u"0x") || s.startsWith(u"0X")) {
        quint32 v = 0;
        return whole(QStringView(s).sliced(2), v, 16) ? static_cast<qint32>(v) : 0;
    }
    // Decimal: an optional minus sign and digits, nothing else.
    qint32 v = 0;
    return whole(s, v, 10) ? v : 0;
}

QString UsageText() {
    return QStringLiteral(
        "Usage: tavrin [/c | /s | /p WINDOW | /a]\n"
        "       tavrin [--root | --window-id WINDOW | --help | --version]\n"
        "\n"
        "  /c, no argument      open the settings dialog\n"
        "  /s                   run the saver full screen (not when the pointer is in\n"
        "                       the top row or left column)\n"
        "  /p WINDOW            run the saver inside the X11 window WINDOW (decimal or\n"
        "                       0x hexadecimal id); without one, in $XSCREENSAVER_WINDOW\n"
        "                       when it is set, else full screen\n"
        "  /a                   change the saver password (nothing to do on Linux)\n"
        "  --root, -root        run in $XSCREENSAVER_WINDOW when it is set, else as /s\n"
        "  --window-id WINDOW   the same as /p WINDOW (also -window-id)\n"
        "  --background         draw on the background layer of a Wayland lock screen,\n"
        "                       behind its prompt, taking no input (also /s when\n"
        "                       WAYLAND_SOCKET is set, as a lock screen's command)\n"
        "  -h, --help, -help    show this help and exit\n"
        "  --version, -version  show the version and exit\n"
        "\n"
        "On Wayland, /s draws natively when the compositor offers the layer-shell\n"
        "protocol (sway, Hyprland, river, labwc, niri, KDE Plasma), else on X11\n"
        "through Xwayland when DISPLAY answers. TAVRIN_FRONTEND=wayland or\n"
        "TAVRIN_FRONTEND=x11 forces one. /p, --root and --window-id draw in X11\n"
        "windows only, since saver hosts are X11 programs. The settings dialog\n"
        "opens on X11 when DISPLAY answers, else on Wayland; QT_QPA_PLATFORM, when\n"
        "set, chooses instead.\n"
        "\n"
        "The letter after the first character chooses the mode: /c, -c and /config are\n"
        "the same.\n"
        "\n"
        "Settings: tavrin.ini, tavrin.T, tavrin.F and tavrin.S beside the executable\n"
        "for a copy in a folder of its own; in $XDG_CONFIG_HOME/tavrin/\n"
        "(~/.config/tavrin/) for an installed tavrin, which reads\n"
        "$XDG_CONFIG_DIRS/tavrin/ (/etc/xdg/tavrin/) until the user has saved any.\n");
}

QString VersionText() {
    return QStringLiteral("tavrin " TAVRIN_VERSION "\n");
}

int EntryExitCode(RunMode mode) {
    return mode == RunMode::BadOption ? 2 : 0;
}

namespace {

// The host's window from $XSCREENSAVER_WINDOW; 0 when unset or unusable.
qint32 hostWindow() {
    return ParseWindowId(qEnvironmentVariable("XSCREENSAVER_WINDOW"));
}

void print(const std::function<void(const QString &)> &to, std::FILE *fallback,
           const QString &text) {
    if (to)
        to(text);
    else
        std::fputs(text.toLocal8Bit().constData(), fallback);
}

// The long options, and their single-dash forms, which X11 programs take
// (-root, -window-id, -help, -version).
// Returns false when the first argument is none of them, so that the mode
// table decides.
bool chooseByOption(const QStringList &args, RunMode &mode, qint32 &window) {
    const QStringList a = NonEmptyArguments(args);
    if (a.isEmpty())
        return false;
    const QString &first = a.first();
    if (first == u"--help" || first == u"-help" || first == u"-h") {
        mode = RunMode::Help;
    } else if (first == u"--version" || first == u"-version") {
        mode = RunMode::Version;
    } else if (first == u"--background") {
        mode = RunMode::Background;
    } else if (first == u"--root" || first == u"-root") {
        window = hostWindow();
        mode = window != 0 ? RunMode::Preview : RunMode::FullScreen;
    } else if (first == u"--window-id" || first == u"-window-id") {
        window = a.size() > 1 ? ParseWindowId(a.at(1)) : 0;
        mode = RunMode::Preview;
    } else if (first.startsWith(u"--window-id=")) {
        window = ParseWindowId(first.section(u'=', 1));
        mode = RunMode::Preview;
    } else if (first.startsWith(u"--")) {
        mode = RunMode::BadOption;
    } else {
        return false;
    }
    return true;
}

} // namespace

void RunPasswordChange(OsServices &os, qint32 parentWnd) {
    LibraryHandle lib = os.loadLibrary(u"MPR.DLL");
    if (!lib)
        return;
    if (PwdChangePasswordFn fn = os.findPwdChangePassword(lib))
        fn("SCRSAVE", parentWnd, 0, 0);
    os.freeLibrary(lib);
}

RunMode RunEntry(const QStringList &args, OsServices &os, const ModeRunners &runners) {
    RunMode mode = RunMode::Settings;
    qint32 window = 0;
    const bool byOption = chooseByOption(args, mode, window);
    if (!byOption)
        mode = ChooseMode(MakeModeArg(args));
    switch (mode) {
    case RunMode::Help:
        print(runners.printOut, stdout, UsageText());
        break;
    case RunMode::Version:
        print(runners.printOut, stdout, VersionText());
        break;
    case RunMode::BadOption:
        print(runners.printErr, stderr,
              QStringLiteral("tavrin: unknown option %1\n\n").arg(NonEmptyArguments(args).first()) +
                  UsageText());
        break;
    case RunMode::PasswordChange:
        ParentWnd = ParseParentWnd(args);
        RunPasswordChange(os, ParentWnd);
        break;
    case RunMode::Settings:
        if (runners.settings)
            runners.settings();
        break;
    case RunMode::Preview:
        ParentWnd = byOption ? window : ParseParentWnd(args);
        if (ParentWnd == 0)
            ParentWnd = hostWindow();
        // Also when the window number is missing or invalid and the saver
        // runs over the whole screen.
        if (runners.setTitle)
            runners.setTitle(QString::fromUtf16(PreviewTitle));
        if (runners.saver)
            runners.saver();
        break;
    case RunMode::Background:
        if (runners.background)
            runners.background();
        break;
    case RunMode::FullScreen: {
        if (runners.beforeCursorRead)
            runners.beforeCursorRead();
        // Where the platform cannot report the pointer (a Wayland session)
        // the run starts: a guess would keep it from ever starting.
        CursorPoint pt;
        if (os.getCursorPos(pt) && (pt.x < 1 || pt.y < 1))
            break;
        if (runners.saver)
            runners.saver();
        break;
    }
    }
    return mode;
}

} // namespace tavrin
