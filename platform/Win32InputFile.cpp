// InputFile over Windows file handles. CreateFileW does not wait on a pipe
// or a device; what was opened must be a file on a disk, not a folder.
#include "InputFile.h"

#include <windows.h>

namespace tavrin {

namespace {

HANDLE handleOf(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h); // NOLINT(performance-no-int-to-ptr)
}

} // namespace

// Closes the file held before, even when the new one then fails to open. The members are set only
// after every check has passed, so a failure leaves the object closed.
bool InputFile::open(const std::filesystem::path &path) {
    close();
    if (path.empty())
        return false;
    // Sharing everything lets other programs write, rename or delete the file while it is open
    // here.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    // The size as it was at opening; later growth is not seen.
    size_ = std::int64_t(std::uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    return true;
}

void InputFile::close() {
    // -1 marks no open file, so closing twice is harmless.
    if (handle_ >= 0)
        CloseHandle(handleOf(handle_));
    handle_ = -1;
    size_ = 0;
}

std::int64_t InputFile::read(char *into, std::size_t size) {
    if (handle_ < 0)
        return -1;
    // ReadFile counts in 32 bits, so one call asks for at most 1 GiB; a caller wanting more has to
    // call again. 0 means the end, -1 a failure.
    const DWORD ask = size > 0x40000000 ? DWORD(0x40000000) : DWORD(size);
    DWORD got = 0;
    if (!ReadFile(handleOf(handle_), into, ask, &got, nullptr))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

bool InputFile::seek(std::int64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    return handle_ >= 0 && offset >= 0 &&
           SetFilePointerEx(handleOf(handle_), to, nullptr, FILE_BEGIN);
}

} // namespace tavrin
