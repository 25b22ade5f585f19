// The settings file in the INI format, read the way the Windows profile
// functions do: each reading loads the file at once. The parsing and editing
// live in IniDocument; a save replaces the file whole (see SettingsModel's
// PlanSave).
#pragma once

#include "IniDocument.h"

#include <filesystem>

namespace tavrin {

// The settings file's content for a reading: empty when the file is missing
// or cannot be read, so that every key takes its default.
IniDocument ReadIni(const std::filesystem::path &path);

// The settings file's content for an edit: empty when the file is missing.
// Throws SettingsError naming the file when it exists but cannot be read
// (a folder in its place included).
IniDocument ReadIniForWriting(const std::filesystem::path &path);

} // namespace tavrin
