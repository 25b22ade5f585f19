// A shared library opened while the program runs, for the parts that only
// some runs need (the sound player and its libraries), so that a run without
// them never maps them (LinuxDynamicLibrary.cpp, Win32DynamicLibrary.cpp).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace tavrin {

class DynamicLibrary {
public:
    // Opens the library at `path` and resolves all its symbols now, so that a
    // missing dependency is told here and not at a later call. On Linux a
    // file whose ELF headers are not whole is refused before the loader sees
    // it (ElfCheck.h); Windows' loader checks a DLL itself. Null when it cannot be opened; `error`
    // (when given) then holds the reason ("it is damaged: ..." or the loader's own words).
    static std::unique_ptr<DynamicLibrary> open(const std::filesystem::path &path,
                                                std::string *error = nullptr);

    // Closes the library; nothing it made may be used afterwards.
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary &) = delete;
    DynamicLibrary &operator=(const DynamicLibrary &) = delete;

    // The address of the exported symbol `name`; null when the library has none.
    void *symbol(const char *name) const;

private:
    explicit DynamicLibrary(void *handle) : handle_(handle) {}
    void *handle_;
};

} // namespace tavrin
