// The four settings files, named after the executable, and the one place that
// decides which folder holds them: beside the executable for a copy in a
// folder of its own, the user's XDG config folder for an installed tavrin.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin {

// The part of the file name from its last "." on is replaced by `ext`; a file
// name without "." gets `ext` appended. Dots in folder names do not count.
std::filesystem::path ChangeFileExt(const std::filesystem::path &path, std::string_view ext);

// A path as text to show: the file system's names are UTF-8, and a byte that
// is not becomes U+FFFD.
std::u16string PathText(const std::filesystem::path &path);
// The path a text names (a list file's entry), in UTF-8; half of a surrogate
// pair alone becomes "?".
std::filesystem::path TextPath(std::u16string_view text);

// True when `path` names an existing file that is not a folder.
bool FileExists(const std::filesystem::path &path);

// The running executable's full path; empty when the system cannot tell it.
std::filesystem::path ExeName();

struct SettingsPaths {
    std::filesystem::path settingsFile; // ".ini"
    std::filesystem::path textList;     // ".T"
    std::filesystem::path fileList;     // ".F"
    std::filesystem::path soundList;    // ".S"

    static SettingsPaths forExe(const std::filesystem::path &exePath);
    // The four files named after the executable `exePath`, in `folder`.
    static SettingsPaths inFolder(const std::filesystem::path &folder,
                                  const std::filesystem::path &exePath);
    // Where the running program reads its settings (see SettingsLocation).
    static SettingsPaths current();

    // True when at least one of the four files exists.
    bool anyExists() const;
};

// What decides where the settings live; current() gathers it from the
// running program and its environment.
struct SettingsLookup {
    std::filesystem::path exePath; // the running executable
    // The install's data folder seen from its bin folder ("../share/tavrin"),
    // fixed when tavrin is built; empty in a build that cannot be installed.
    std::filesystem::path installDataFromBin;
    std::filesystem::path home;          // the user's home folder
    std::filesystem::path xdgConfigHome; // $XDG_CONFIG_HOME; empty when unset
    std::string xdgConfigDirs;           // $XDG_CONFIG_DIRS; empty when unset

    static SettingsLookup current();
};

// The files the program reads and the files the settings dialog writes.
// A copy of tavrin in a folder of its own reads and writes beside the
// executable. An installed one writes to `$XDG_CONFIG_HOME/tavrin/`
// (`~/.config/tavrin/` by default) and reads from there, or, while the user
// has none of the files yet, from the first `$XDG_CONFIG_DIRS` entry's
// `tavrin/` that holds any (the system default, `/etc/xdg` when unset).
struct SettingsLocation {
    SettingsPaths read;
    SettingsPaths write;

    SettingsLocation() = default;
    // The same files read and written (the settings dialog's tests, a copy
    // in a folder of its own).
    SettingsLocation(const SettingsPaths &both) : read(both), write(both) {} // NOLINT

    static SettingsLocation locate(const SettingsLookup &lookup);
    static SettingsLocation current() { return locate(SettingsLookup::current()); }
};

// True when `exePath` runs from an install's bin folder: the folder
// `dataFromBin` leads to from the executable's folder (links to the
// executable or its folders resolved) exists. Every install has that data folder, whatever its
// prefix; a copy in a folder of its own or the build folder has none.
bool IsInstalledExe(const std::filesystem::path &exePath, const std::filesystem::path &dataFromBin);

// Creates the folder of the files in `paths` when it is missing; throws
// SettingsError naming the folder and the system's reason when it cannot.
void CreateSettingsFolder(const SettingsPaths &paths);

} // namespace tavrin
