// The dialog mode's side of the settings dialog's module: finding it, having
// it checked and loaded (DynamicLibrary), and calling its one entry.
#include "DialogModuleLoader.h"
#include "DialogModule.h"
#include "DynamicLibrary.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

namespace tavrin {

namespace {

// The module once it is open. Never closed: Qt, started by the module, keeps
// what it registered there (its exit handlers among them) until the process
// ends.
DynamicLibrary *openModule = nullptr;

bool isFile(const std::filesystem::path &path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

} // namespace

std::vector<std::filesystem::path> DialogModulePaths(const std::filesystem::path &exePath) {
    std::error_code ignored; // no current folder: the path as given
    std::filesystem::path exeDir = std::filesystem::absolute(exePath, ignored);
    exeDir = (exeDir.empty() ? exePath : exeDir).parent_path();
    return {exeDir / dialogModuleFileName,
            (exeDir / TAVRIN_DIALOG_FROM_BIN / dialogModuleFileName).lexically_normal()};
}

int RunDialogModule(const std::vector<std::filesystem::path> &paths, int argc, char **argv) {
    const auto found = std::find_if(paths.cbegin(), paths.cend(), isFile);
    if (found == paths.cend()) {
        std::string places;
        for (const std::filesystem::path &p : paths)
            places += (places.empty() ? "" : " or ") + p.string();
        std::fprintf(stderr,
                     "tavrin: the settings dialog cannot open: its module is missing (there is "
                     "none at %s)\n",
                     places.c_str());
        return 1;
    }
    std::string why;
    std::unique_ptr<DynamicLibrary> library = DynamicLibrary::open(*found, &why);
    RunSettingsDialogFn run = nullptr;
    if (library) {
        run = reinterpret_cast<RunSettingsDialogFn>(library->symbol(dialogModuleEntry));
        if (!run)
            why = "it is not this version's settings dialog module";
    }
    if (!run) {
        std::fprintf(stderr,
                     "tavrin: the settings dialog cannot open: its module %s cannot be "
                     "loaded (%s)\n",
                     found->c_str(), why.c_str());
        return 1;
    }
    openModule = library.release();
    return run(argc, argv);
}

} // namespace tavrin
