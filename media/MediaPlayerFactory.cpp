// Creates the program's media player: a stand-in that loads the sound module
// at the first Open and from then on passes every command to the module's
// player.
#include "DynamicLibrary.h"
#include "MediaPlayer.h"
#include "SoundModule.h"

#include <algorithm>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace tavrin {

namespace {

// The module's player maker, or why there is none.
struct LoadedModule {
    MakeSoundPlayerFn make = nullptr;
    std::u16string error;
};

// A path as the user writes it on this system.
std::u16string shown(const std::filesystem::path &path) {
    return std::filesystem::path(path).make_preferred().u16string();
}

bool isFile(const std::filesystem::path &path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

// Loads the first module of `paths` that exists. A module, once loaded,
// stays loaded to the end of the process: its players and the audio thread
// it starts may outlive any one player. The outcome is kept per list, so a
// missing module is looked for once.
LoadedModule loadModule(const std::vector<std::filesystem::path> &paths) {
    static std::map<std::vector<std::filesystem::path>, LoadedModule> outcomes;
    // Never destroyed, so never closed (see above).
    static auto *libraries = new std::vector<std::unique_ptr<DynamicLibrary>>;
    if (const auto known = outcomes.find(paths); known != outcomes.end())
        return known->second;

    LoadedModule outcome;
    const auto found = std::find_if(paths.cbegin(), paths.cend(), isFile);
    if (found == paths.cend()) {
        std::u16string places;
        for (const std::filesystem::path &p : paths)
            places += (places.empty() ? u"" : u" or ") + shown(p);
        outcome.error = u"the sound module cannot be loaded (there is none at " + places +
                        u"), so the music stays off";
    } else {
        std::string reason;
        auto library = DynamicLibrary::open(*found, &reason);
        std::u16string why = utf8ToUtf16(reason);
        if (library) {
            outcome.make = reinterpret_cast<MakeSoundPlayerFn>(library->symbol(soundModuleEntry));
            if (!outcome.make)
                why = u"it is not this version's sound module";
            else
                libraries->push_back(std::move(library));
        }
        if (!outcome.make)
            outcome.error = u"the sound module " + shown(*found) + u" cannot be loaded (" + why +
                            u"), so the music stays off";
    }
    outcomes.emplace(paths, outcome);
    return outcome;
}

class ModulePlayer final : public MediaPlayer {
public:
    ModulePlayer(PlayerLoop loop, std::vector<std::filesystem::path> paths)
        : loop_(std::move(loop)), paths_(std::move(paths)) {}

    void Open() override {
        if (!inner_) {
            const LoadedModule module = loadModule(paths_);
            if (!module.make)
                throw SoundUnavailable(module.error);
            inner_.reset(module.make(loop_));
            inner_->OnNotify = [this](NotifyValue value) {
                if (OnNotify)
                    OnNotify(value);
            };
        }
        inner_->setFileName(FileName());
        inner_->setDeviceType(DeviceType());
        inner_->Open();
    }
    void Play() override { device().Play(); }
    void Stop() override { device().Stop(); }
    void Close() override {
        if (inner_)
            inner_->Close();
    }
    MPModes Mode() const override { return inner_ ? inner_->Mode() : mpNotReady; }
    void abandon() override {
        OnNotify = nullptr;
        if (inner_)
            inner_->abandon();
    }

private:
    MediaPlayer &device() {
        if (!inner_)
            throw MediaError(u"No device is open.");
        return *inner_;
    }

    PlayerLoop loop_;
    std::vector<std::filesystem::path> paths_;
    std::unique_ptr<MediaPlayer> inner_;
};

} // namespace

std::unique_ptr<MediaPlayer> makeMediaPlayer(PlayerLoop loop,
                                             std::vector<std::filesystem::path> modulePaths) {
    return std::make_unique<ModulePlayer>(std::move(loop), std::move(modulePaths));
}

std::vector<std::filesystem::path> soundModulePaths(const std::filesystem::path &exePath) {
    std::error_code ignored; // no current folder: the path as given
    std::filesystem::path exeDir = std::filesystem::absolute(exePath, ignored);
    exeDir = (exeDir.empty() ? exePath : exeDir).parent_path();
    return {exeDir / soundModuleFileName,
            (exeDir / TAVRIN_SOUND_FROM_BIN / soundModuleFileName).lexically_normal()};
}

} // namespace tavrin
