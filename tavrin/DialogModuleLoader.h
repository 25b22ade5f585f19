// Opens the settings dialog's module (DialogModule.h) for the dialog mode:
// the saver's runs never map it, nor the Qt widgets and translations only it
// links.
#pragma once

#include <filesystem>
#include <vector>

namespace tavrin {

// Where the module is looked for, first first: beside the executable at
// `exePath` (the build tree, a copy of tavrin in a folder of its own), then
// the install's library folder seen from its bin folder.
std::vector<std::filesystem::path> DialogModulePaths(const std::filesystem::path &exePath);

// Loads the first module of `paths` that exists and runs its dialog with
// `argc` and `argv`; returns its exit status. A module that is missing,
// damaged or of another version gives one line on standard error and 1.
// The module stays loaded to the end of the process.
int RunDialogModule(const std::vector<std::filesystem::path> &paths, int argc, char **argv);

} // namespace tavrin
