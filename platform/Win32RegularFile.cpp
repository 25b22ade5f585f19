// ReadRegularFile on Windows: the path is opened without following a
// symbolic link or junction (FILE_FLAG_OPEN_REPARSE_POINT), and what was
// opened must be a file on a disk, so a pipe, a device, a folder or a link
// is refused on the handle itself.
#include "RegularFile.h"

#include "Utf8.h"
#include "Win32Error.h"

#include <cstring>
#include <windows.h>

namespace tavrin {

std::string SystemErrorText(int error) {
    return std::strerror(error);
}

RegularFileRead ReadRegularFile(const std::filesystem::path &path) {
    RegularFileRead result;
    // Backup semantics: a folder opens too, to be told as one.
    const HANDLE h = CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            result.status = RegularFileRead::Missing;
        } else {
            result.status = RegularFileRead::Failed;
            result.reason = WindowsErrorText(error);
        }
        return result;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        result.status = RegularFileRead::NotRegular;
        result.reason = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                                !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                            ? SystemErrorText(EISDIR)
                            : "not a regular file";
        CloseHandle(h);
        return result;
    }
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
            result.status = RegularFileRead::Failed;
            result.reason = WindowsErrorText(GetLastError());
            break;
        }
        if (n == 0) {
            result.status = RegularFileRead::Read;
            break;
        }
        result.bytes.append(buffer, n);
    }
    CloseHandle(h);
    return result;
}

} // namespace tavrin
