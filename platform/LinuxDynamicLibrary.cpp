// DynamicLibrary over the dynamic loader (dlopen), which sees a library
// only once its headers have been checked against its file (ElfCheck.h).
#include "DynamicLibrary.h"
#include "ElfCheck.h"

#include <dlfcn.h>

namespace tavrin {

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::filesystem::path &path,
                                                     std::string *error) {
    // A library overwritten in place after this check (or while it is in
    // use) can still bring the process down; package managers replace a
    // file by renaming a new one over it, which leaves a mapped one whole.
    if (const std::optional<std::string> problem = SharedLibraryFileProblem(path)) {
        if (error)
            *error = *problem;
        return nullptr;
    }
    // RTLD_LOCAL: the library's symbols stay its own and cannot stand in for
    // the program's or another library's.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char *why = dlerror();
            *error = why ? why : "unknown reason";
        }
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() {
    dlclose(handle_);
}

void *DynamicLibrary::symbol(const char *name) const {
    return dlsym(handle_, name);
}

} // namespace tavrin
