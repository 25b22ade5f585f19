// The names of the settings file and the three list files, and the folder
// that holds them (see SettingsLocation in Paths.h).
#include "Paths.h"

#include "ExecutablePath.h"
#include "SettingsError.h"
#include "TextCodec.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#ifndef TAVRIN_DATA_FROM_BIN
#define TAVRIN_DATA_FROM_BIN ""
#endif

namespace tavrin {

namespace fs = std::filesystem;

namespace {

std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool isSeparator(fs::path::value_type c) {
    return c == '/' || c == fs::path::preferred_separator;
}

// `p` without "." and ".." parts, doubled separators or a separator at its end.
fs::path cleanPath(const fs::path &p) {
    fs::path::string_type s = p.lexically_normal().native();
    while (s.size() > 1 && isSeparator(s.back()))
        s.pop_back();
    return s;
}

// The folder of `p` made absolute, tidied.
fs::path absoluteFolder(const fs::path &p) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(p, ec);
    return cleanPath(ec ? p : absolute).parent_path();
}

// `p` as it is on disk (links resolved); empty when it does not exist.
fs::path canonicalPath(const fs::path &p) {
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    return ec ? fs::path() : c;
}

// A folder as it is on disk when it exists (symbolic links resolved), else
// as written, tidied.
fs::path resolvedFolder(const fs::path &folder) {
    const fs::path canonical = canonicalPath(folder);
    return canonical.empty() ? cleanPath(folder) : canonical;
}

bool isFolder(const fs::path &p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

} // namespace

fs::path ChangeFileExt(const fs::path &path, std::string_view ext) {
    using String = fs::path::string_type;
    const String &s = path.native();
    const String tail(ext.begin(), ext.end()); // an extension is ASCII
    std::size_t slash = String::npos;
    for (std::size_t i = s.size(); i-- > 0 && slash == String::npos;)
        if (isSeparator(s[i]))
            slash = i;
    const std::size_t dot = s.rfind('.');
    if (dot != String::npos && (slash == String::npos || dot > slash))
        return s.substr(0, dot) + tail;
    return s + tail;
}

std::u16string PathText(const fs::path &path) {
    const std::u8string name = path.u8string();
    return DecodeAs(TextEncoding::Utf8,
                    std::string_view(reinterpret_cast<const char *>(name.data()), name.size()));
}

fs::path TextPath(std::u16string_view text) {
    const std::string bytes = EncodeUtf8(text);
    return fs::path(std::u8string(bytes.begin(), bytes.end()));
}

bool FileExists(const fs::path &path) {
    if (path.empty())
        return false;
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

fs::path ExeName() {
    return ExecutablePath();
}

SettingsPaths SettingsPaths::forExe(const fs::path &exePath) {
    SettingsPaths p;
    p.settingsFile = ChangeFileExt(exePath, ".ini");
    p.textList = ChangeFileExt(exePath, ".T");
    p.fileList = ChangeFileExt(exePath, ".F");
    p.soundList = ChangeFileExt(exePath, ".S");
    return p;
}

SettingsPaths SettingsPaths::inFolder(const fs::path &folder, const fs::path &exePath) {
    return forExe(folder / exePath.filename());
}

// The reading side only; `write` can name another folder, so a save must not take its paths from
// here.
SettingsPaths SettingsPaths::current() {
    return SettingsLocation::current().read;
}

bool SettingsPaths::anyExists() const {
    return FileExists(settingsFile) || FileExists(textList) || FileExists(fileList) ||
           FileExists(soundList);
}

SettingsLookup SettingsLookup::current() {
    SettingsLookup l;
    l.exePath = ExeName();
    l.installDataFromBin = TAVRIN_DATA_FROM_BIN;
    // Without $HOME the home folder is the root.
    const std::string home = environment("HOME");
    l.home = home.empty() ? fs::path("/") : cleanPath(home);
    l.xdgConfigHome = environment("XDG_CONFIG_HOME");
    l.xdgConfigDirs = environment("XDG_CONFIG_DIRS");
    return l;
}

bool IsInstalledExe(const fs::path &exePath, const fs::path &dataFromBin) {
    if (exePath.empty() || dataFromBin.empty() || dataFromBin.is_absolute())
        return false;
    // Through a link to the executable, its folder is the link's target's.
    const fs::path exe = canonicalPath(exePath);
    const fs::path bin = exe.empty() ? resolvedFolder(absoluteFolder(exePath)) : exe.parent_path();
    return isFolder(bin / dataFromBin);
}

SettingsLocation SettingsLocation::locate(const SettingsLookup &lookup) {
    SettingsLocation where;
    if (!IsInstalledExe(lookup.exePath, lookup.installDataFromBin)) {
        where.read = where.write = SettingsPaths::forExe(lookup.exePath);
        return where;
    }
    // Relative values are not valid XDG base folders and are ignored.
    const fs::path configHome =
        lookup.xdgConfigHome.is_absolute() ? lookup.xdgConfigHome : lookup.home / ".config";
    const char *const app = "tavrin";
    where.write = SettingsPaths::inFolder(configHome / app, lookup.exePath);
    where.read = where.write;
    if (where.write.anyExists())
        return where;
    std::vector<fs::path> dirs;
    std::size_t start = 0;
    while (start <= lookup.xdgConfigDirs.size()) {
        std::size_t end = lookup.xdgConfigDirs.find(':', start);
        if (end == std::string::npos)
            end = lookup.xdgConfigDirs.size();
        const fs::path d = lookup.xdgConfigDirs.substr(start, end - start);
        if (d.is_absolute())
            dirs.push_back(d);
        start = end + 1;
    }
    if (dirs.empty())
        dirs.emplace_back("/etc/xdg");
    for (const fs::path &d : dirs) {
        const SettingsPaths system = SettingsPaths::inFolder(d / app, lookup.exePath);
        if (system.anyExists()) {
            where.read = system;
            break;
        }
    }
    return where;
}

void CreateSettingsFolder(const SettingsPaths &paths) {
    const fs::path folder = absoluteFolder(paths.settingsFile);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw SettingsError(folder, ec.message());
}

} // namespace tavrin
