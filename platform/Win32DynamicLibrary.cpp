// DynamicLibrary over LoadLibraryExW. The system's loader checks a DLL's
// headers itself and refuses one that is cut short or made for another
// processor, so nothing is checked before it. The library's own folder is
// searched for its dependencies first (LOAD_WITH_ALTERED_SEARCH_PATH).
#include "DynamicLibrary.h"

#include "Win32Error.h"

#include <windows.h>

namespace tavrin {

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::filesystem::path &path,
                                                     std::string *error) {
    // No dialog box of the system's for a library that cannot be loaded.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE handle = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD why = GetLastError();
    SetErrorMode(oldMode);
    if (!handle) {
        if (error)
            *error = WindowsErrorText(why);
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() {
    FreeLibrary(static_cast<HMODULE>(handle_));
}

void *DynamicLibrary::symbol(const char *name) const {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

} // namespace tavrin
