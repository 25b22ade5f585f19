/*
 * Turns the command line into one run mode and carries it out through callbacks the caller
 * supplies. RunEntry converts the arguments to UTF-16, asks chooseByOption first and falls back on
 * the saver's mode table when that declines. Window ids, from an argument or from
 * XSCREENSAVER_WINDOW, go through ParseWindowId, where 0 means no usable window. The password and
 * preview modes store theirs in the shared ParentWnd before their work starts. The mode is handed
 * back to the caller, and EntryExitCode maps a mode to the process's status.
 */
#include "RunModes.h"

#include "CommandLine.h"
#include "OsServices.h"
#include "ParentWnd.h"
#include "Utf8.h"

#include <cstdio>
#include <cstdlib>

#ifndef TAVRIN_VERSION
// Must be a string literal: VersionText joins it to its neighbours at compile time.
#define TAVRIN_VERSION "unknown"
#endif

namespace tavrin {

// Empty arguments are dropped before counting, so "/p", "", "42" gives window 42.
std::int32_t ParseParentWnd(const std::vector<std::u16string> &args) {
    const std::vector<std::u16string> a = NonEmptyArgs(args);
    if (a.size() < 2)
        return 0;
    return ParseWindowId(a[1]);
}

std::int32_t ParseWindowId(std::u16string_view s) {
    // Hexadecimal: the full 32-bit pattern, no sign, no blanks.
    if (s.starts_with(u"0x") || s.starts_with(u"0X")) {
        s.remove_prefix(2);
        // A bare "0x" has no digits and is no id.
        if (s.empty())
            return 0;
        std::uint64_t v = 0;
        for (const char16_t c : s) {
            int digit = 0;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                return 0;
            v = v * 16 + std::uint64_t(digit);
            // Checking after each digit keeps `v` within 32 bits before the next multiplication,
            // so the 64-bit sum cannot overflow however long the text is. Leading zeros do no
            // harm: "0x001A" goes 0, 0, 1, 26.
            if (v > UINT32_MAX)
                return 0;
        }
        // Ids above 0x7FFFFFFF come out negative, 0xFFFFFFFF as -1. The bits are kept, so a cast
        // back to an unsigned 32-bit number restores the id.
        return static_cast<std::int32_t>(std::uint32_t(v));
    }
    // Decimal: an optional minus sign and digits, nothing else.
    return ParseDecimalHandle(s);
}

std::string UsageText() {
    return std::string(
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

std::string VersionText() {
    return "tavrin " TAVRIN_VERSION "\n";
}

int EntryExitCode(RunMode mode) {
    return mode == RunMode::BadOption ? 2 : 0;
}

namespace {

// The host's window from $XSCREENSAVER_WINDOW; 0 when unset or unusable.
std::int32_t hostWindow() {
    const char *value = std::getenv("XSCREENSAVER_WINDOW");
    // getenv gives null for an unset variable, which must not reach the conversion.
    return value ? ParseWindowId(utf8ToUtf16(value)) : 0;
}

void print(const std::function<void(const std::string &)> &to, std::FILE *fallback,
           const std::string &text) {
    if (to)
        to(text);
    else
        std::fputs(text.c_str(), fallback);
}

// The long options, and their single-dash forms, which X11 programs take
// (-root, -window-id, -help, -version).
// Returns false when the first argument is none of them, so that the mode
// table decides.
bool chooseByOption(const std::vector<std::u16string> &args, RunMode &mode, std::int32_t &window) {
    const std::vector<std::u16string> a = NonEmptyArgs(args);
    // With no arguments the mode table decides, not this function.
    if (a.empty())
        return false;
    const std::u16string_view first = a.front();
    if (first == u"--help" || first == u"-help" || first == u"-h") {
        mode = RunMode::Help;
    } else if (first == u"--version" || first == u"-version") {
        mode = RunMode::Version;
    } else if (first == u"--background") {
        mode = RunMode::Background;
    } else if (first == u"--root" || first == u"-root") {
        window = hostWindow();
        // Without a usable host window this becomes FullScreen rather than Preview, so RunEntry's
        // pointer check applies as it does for /s.
        mode = window != 0 ? RunMode::Preview : RunMode::FullScreen;
    } else if (first == u"--window-id" || first == u"-window-id") {
        // A missing or invalid id still selects Preview; RunEntry then tries XSCREENSAVER_WINDOW.
        window = a.size() > 1 ? ParseWindowId(a[1]) : 0;
        mode = RunMode::Preview;
    } else if (first.starts_with(u"--window-id=")) {
        // This form has to be tested before the general "--" case, which would reject it as
        // unknown. For "--window-id=0x1A" the text after the equals sign gives 26.
        window = ParseWindowId(first.substr(first.find(u'=') + 1));
        mode = RunMode::Preview;
    } else if (first.starts_with(u"--")) {
        mode = RunMode::BadOption;
    } else {
        // Single-dash arguments such as "-c" end up here, with `mode` and `window` left unchanged.
        return false;
    }
    return true;
}

// The mode of the saver's own command line.
RunMode runModeOf(SaverMode mode) {
    switch (mode) {
    case SaverMode::PasswordChange:
        return RunMode::PasswordChange;
    case SaverMode::Settings:
        return RunMode::Settings;
    case SaverMode::Preview:
        return RunMode::Preview;
    case SaverMode::FullScreen:
        break;
    }
    return RunMode::FullScreen;
}

} // namespace

void RunPasswordChange(OsServices &os, std::int32_t parentWnd) {
    LibraryHandle lib = os.loadLibrary(u"MPR.DLL");
    if (!lib)
        return;
    // The library is released below whether or not the function was found, and only after the
    // call, since `fn` belongs to it.
    if (PwdChangePasswordFn fn = os.findPwdChangePassword(lib))
        fn("SCRSAVE", parentWnd, 0, 0);
    os.freeLibrary(lib);
}

RunMode RunEntry(const std::vector<std::string> &args, OsServices &os, const ModeRunners &runners) {
    std::vector<std::u16string> words; // the arguments as UTF-16
    words.reserve(args.size());
    for (const std::string &a : args)
        words.push_back(utf8ToUtf16(a));
    RunMode mode = RunMode::Settings;
    std::int32_t window = 0;
    const bool byOption = chooseByOption(words, mode, window);
    if (!byOption)
        mode = runModeOf(ModeOf(ModeArgOf(words)));
    switch (mode) {
    case RunMode::Help:
        print(runners.printOut, stdout, UsageText());
        break;
    case RunMode::Version:
        print(runners.printOut, stdout, VersionText());
        break;
    case RunMode::BadOption:
        // front() has an element here: BadOption is only chosen from a non-empty first argument.
        print(runners.printErr, stderr,
              "tavrin: unknown option " + utf16ToUtf8(NonEmptyArgs(words).front()) + "\n\n" +
                  UsageText());
        break;
    case RunMode::PasswordChange:
        ParentWnd = ParseParentWnd(words);
        RunPasswordChange(os, ParentWnd);
        break;
    case RunMode::Settings:
        if (runners.settings)
            runners.settings();
        break;
    case RunMode::Preview:
        // An option has already parsed its window; otherwise the id is the second non-empty
        // argument. If either gives 0, the host's variable is tried, so a plain "/p" with
        // XSCREENSAVER_WINDOW set to 0x1A runs in window 26.
        ParentWnd = byOption ? window : ParseParentWnd(words);
        if (ParentWnd == 0)
            ParentWnd = hostWindow();
        // Also when the window number is missing or invalid and the saver
        // runs over the whole screen.
        if (runners.setTitle)
            runners.setTitle(PreviewTitle);
        if (runners.saver)
            runners.saver();
        break;
    case RunMode::Background:
        if (runners.background)
            runners.background();
        break;
    case RunMode::FullScreen: {
        // Has to come before getCursorPos, since it is what makes the pointer readable.
        if (runners.beforeCursorRead)
            runners.beforeCursorRead();
        // Where the platform cannot report the pointer (a Wayland session)
        // the run starts: a guess would keep it from ever starting.
        CursorPoint pt;
        // `pt` is looked at only when the read succeeded. A pointer at (0, 500) or (500, 0) skips
        // the run, one at (1, 1) does not.
        if (os.getCursorPos(pt) && (pt.x < 1 || pt.y < 1))
            break;
        if (runners.saver)
            runners.saver();
        break;
    }
    }
    // Also reached when a runner is unset or the pointer stopped the run, so the mode says what
    // was chosen, not that a saver was shown.
    return mode;
}

} // namespace tavrin
