// What the program and the settings dialog's module (tavrin-dialog.so, which
// holds the dialog, Qt's widgets for it and its translations) agree on: the
// module's file name and the one function it exports, which runs the dialog
// mode. Only plain C types cross between them. The number in the function's
// name changes whenever its arguments or what it returns do, so that a
// module from another build is refused instead of being called.
#pragma once

namespace tavrin {

inline constexpr char dialogModuleFileName[] = "tavrin-dialog.so";
inline constexpr char dialogModuleEntry[] = "tavrin_run_settings_dialog_1";

// The exported function: starts Qt for the dialog with the program's command
// line (`argv` holds `argc` arguments and a null after them; it must outlive
// the call), shows the dialog until it is closed and returns the exit
// status: 0 once the dialog has run, 1 when no display could show it (one
// line on standard error says why).
using RunSettingsDialogFn = int (*)(int argc, char **argv);

} // namespace tavrin
