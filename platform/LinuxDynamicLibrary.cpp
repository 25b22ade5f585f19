// DynamicLibrary over the dynamic loader (dlopen).
#include "DynamicLibrary.h"

#include <dlfcn.h>

namespace tavrin {

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::filesystem::path &path,
                                                     std::string *error) {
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
