// The program's entry: reads the command line once, picks one of the four run
// modes by the second character of the upper-cased first argument, and runs
// exactly that mode. A few long options that saver hosts and desktop users
// expect (--help, --version, --root, --window-id, each also with a single
// dash, as X11 programs take them) come first. The arguments are the bytes
// the process was given, read as UTF-8; the mode table itself is the saver's
// own command line (saver/CommandLine.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

class OsServices;

enum class RunMode {
    PasswordChange,
    Settings,
    Preview,
    FullScreen,
    Help,       // --help, -help, -h: usage on standard output
    Version,    // --version, -version
    BadOption,  // an unknown --option: usage on standard error
    Background, // --background: behind a Wayland lock screen's prompt
};

// Argument 2 as a window id (see ParseWindowId); 0 when it is missing.
// `args` are the arguments after the program name; empty ones do not count.
std::int32_t ParseParentWnd(const std::vector<std::u16string> &args);

// A window id: a signed 32-bit decimal number or, as our choice, a "0x"
// hexadecimal X11 id; 0 when `s` is anything else.
std::int32_t ParseWindowId(std::u16string_view s);

// The usage text of --help, and the version line of --version.
std::string UsageText();
std::string VersionText();

// The exit code of a run that went as far as its mode allowed: 2 for an
// unknown option, otherwise 0.
int EntryExitCode(RunMode mode);

// What each mode runs once the entry has chosen it.
struct ModeRunners {
    std::function<void()> settings;         // shows the settings dialog modally
    std::function<void()> saver;            // preview or full screen: the saver window
    std::function<void()> beforeCursorRead; // makes the cursor readable (starts the GUI)
    std::function<void()> background;       // the saver behind a lock screen's prompt
    // Where --help, --version and the unknown-option message go (UTF-8);
    // standard output and standard error when unset.
    std::function<void(const std::string &)> printOut;
    std::function<void(const std::string &)> printErr;
    // The application's title, given before the saver runs (preview only).
    std::function<void(std::u16string_view)> setTitle;
};

// The application title of the preview mode.
inline constexpr char16_t PreviewTitle[] = u"Veltora";

// Runs the entry's steps: chooses the mode, sets ParentWnd for the password and
// preview modes, and runs that mode with `os`. Returns the mode it chose.
// A preview without a usable window id, --root and --window-id take the
// window from $XSCREENSAVER_WINDOW when it is set.
// `args` are the arguments after the program name, as the process got them.
RunMode RunEntry(const std::vector<std::string> &args, OsServices &os, const ModeRunners &runners);

// The password-change mode's steps against the OS services.
void RunPasswordChange(OsServices &os, std::int32_t parentWnd);

} // namespace tavrin
