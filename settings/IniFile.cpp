// The settings file around IniDocument: a reading takes the defaults for a
// file it cannot read, an edit stops with the error.
#include "IniFile.h"

#include "FileBytes.h"
#include "SettingsError.h"

namespace tavrin {

IniDocument ReadIni(const std::filesystem::path &path) {
    FileBytes file = ReadFileBytes(path);
    return IniDocument(file.status == FileBytes::Read ? std::move(file.bytes) : std::string());
}

IniDocument ReadIniForWriting(const std::filesystem::path &path) {
    FileBytes file = ReadFileBytes(path);
    if (file.status == FileBytes::Failed)
        throw SettingsError(path, file.reason);
    return IniDocument(std::move(file.bytes));
}

} // namespace tavrin
