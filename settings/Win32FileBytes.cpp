// A whole file through CreateFileW and ReadFile. Others may read the file
// meanwhile but not write it; a pipe or a device is refused without a wait.
#include "FileBytes.h"

#include "SettingsError.h"
#include "Win32Error.h"

#include <cerrno>
#include <windows.h>

namespace tavrin {

FileBytes ReadFileBytes(const std::filesystem::path &path) {
    FileBytes out;
    if (path.empty())
        return out;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME)
            return out;
        out.status = FileBytes::Failed;
        out.reason = WindowsErrorText(error);
        return out;
    }
    out.status = FileBytes::Failed;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        out.reason = SystemReason(EISDIR);
        return out;
    }
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A link whose file is gone.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            out.status = FileBytes::Missing;
        else
            out.reason = WindowsErrorText(error);
        return out;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        out.reason = "not a regular file";
        return out;
    }
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart < 0x40000000)
        out.bytes.reserve(std::size_t(size.QuadPart));
    char buffer[1 << 16];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
            out.reason = WindowsErrorText(GetLastError());
            out.bytes.clear();
            CloseHandle(h);
            return out;
        }
        if (n == 0)
            break;
        out.bytes.append(buffer, n);
    }
    CloseHandle(h);
    out.status = FileBytes::Read;
    return out;
}

} // namespace tavrin
