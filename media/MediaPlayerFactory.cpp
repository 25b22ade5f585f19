// Creates the program's media player: a stand-in that loads the sound module
// at the first Open and from then on passes every command to the module's
// player.
#include "DynamicLibrary.h"
#include "MediaPlayer.h"
#include "Paths.h"
#include "SoundModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <string>
#include <vector>

namespace tavrin {

namespace {

// The module's player maker, or why there is none.
struct LoadedModule {
    MakeSoundPlayerFn make = nullptr;
    QString error;
};

// Loads the first module of `paths` that exists. A module, once loaded,
// stays loaded to the end of the process: its players and the audio thread
// it starts may outlive any one player. The outcome is kept per list, so a
// missing module is looked for once.
LoadedModule loadModule(const QStringList &paths) {
    static QHash<QString, LoadedModule> outcomes;
    // Never destroyed, so never closed (see above).
    static auto *libraries = new std::vector<std::unique_ptr<DynamicLibrary>>;
    const QString key = paths.join(QLatin1Char('\n'));
    if (const auto known = outcomes.constFind(key); known != outcomes.cend())
        return *known;

    LoadedModule outcome;
    const auto found = std::find_if(paths.cbegin(), paths.cend(),
                                    [](const QString &p) { return QFileInfo(p).isFile(); });
    if (found == paths.cend()) {
        QStringList shown;
        for (const QString &p : paths)
            shown << QDir::toNativeSeparators(p);
        outcome.error = QStringLiteral("the sound module cannot be loaded (there is none at %1), "
                                       "so the music stays off")
                            .arg(shown.join(QStringLiteral(" or ")));
    } else {
        std::string reason;
        auto library = DynamicLibrary::open(QFile::encodeName(*found).toStdString(), &reason);
        QString why = QString::fromLocal8Bit(reason);
        if (library) {
            outcome.make = reinterpret_cast<MakeSoundPlayerFn>(library->symbol(soundModuleEntry));
            if (!outcome.make)
                why = QStringLiteral("it is not this version's sound module");
            else
                libraries->push_back(std::move(library));
        }
        if (!outcome.make)
            outcome.error =
                QStringLiteral("the sound module %1 cannot be loaded (%2), so the music stays off")
                    .arg(QDir::toNativeSeparators(*found), why);
    }
    outcomes.insert(key, outcome);
    return outcome;
}

class ModulePlayer final : public MediaPlayer {
public:
    explicit ModulePlayer(QStringList paths) : paths_(std::move(paths)) {}

    void Open() override {
        if (!inner_) {
            const LoadedModule module = loadModule(paths_);
            if (!module.make)
                throw SoundUnavailable(module.error);
            inner_.reset(module.make());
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
            throw MediaError(QStringLiteral("No device is open."));
        return *inner_;
    }

    QStringList paths_;
    std::unique_ptr<MediaPlayer> inner_;
};

} // namespace

std::unique_ptr<MediaPlayer> makeMediaPlayer(const QStringList &modulePaths) {
    return std::make_unique<ModulePlayer>(modulePaths);
}

std::unique_ptr<MediaPlayer> makeMediaPlayer() {
    // Beside the executable (the build tree, a copy in a folder of its own),
    // then the install's library folder as seen from its bin folder.
    const QString exeDir = QFileInfo(ExeName()).absolutePath();
    const QString name = QString::fromLatin1(soundModuleFileName);
    return makeMediaPlayer(
        {exeDir + QLatin1Char('/') + name,
         QDir::cleanPath(exeDir + QStringLiteral("/" TAVRIN_SOUND_FROM_BIN "/") + name)});
}

} // namespace tavrin
