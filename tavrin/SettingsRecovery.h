// Undoing a save that a kill interrupted, before a run reads the settings.
#pragma once

namespace tavrin {

// A save that a kill interrupted is undone in the folder read as the
// settings are read (LoadSettings), which also tells what it could not undo;
// in the folder written, when that is another one, it is undone here, and
// what could not be undone is one line on standard error.
void RecoverWrittenSettingsFolder();

} // namespace tavrin
