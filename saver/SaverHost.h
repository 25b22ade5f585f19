// What the saver needs from its surroundings besides its front end, behind
// one small interface: the OS services, its timers and media player, the
// settings folder, where errors go and the display's music turn. The program
// runs the saver on SystemSaverHost; tests hand it a host of fakes.
#pragma once

#include "MediaPlayer.h"
#include "OsServices.h"
#include "Paths.h"
#include "Timer.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace tavrin {

class DisplayLock;

class SaverHost {
public:
    virtual ~SaverHost() = default;

    // Every OS-specific call of the saver goes here.
    virtual OsServices &os() = 0;
    virtual std::unique_ptr<Timer> makeTimer(int interval) = 0;
    virtual std::unique_ptr<MediaPlayer> makePlayer() = 0;
    // The settings and list files the saver reads at its creation.
    virtual SettingsPaths settingsPaths() = 0;
    // Reports an error: one while the saver was created, or the one that
    // ends its run.
    virtual void showError(const QString &message) = 0;
    // Whether this copy may play the music now: only one copy per display
    // does.
    virtual bool musicTurn() = 0;
};

// The program's host: the given OS services, Qt timers, the SDL player, the
// settings beside the executable (or in the user's folder), errors as one
// line on standard error (a saver runs under a host that holds the keyboard
// and pointer, where no message box could be answered), and the display's
// music lock (DisplayLock).
class SystemSaverHost : public SaverHost {
public:
    explicit SystemSaverHost(OsServices &os);
    ~SystemSaverHost() override;
    SystemSaverHost(const SystemSaverHost &) = delete;
    SystemSaverHost &operator=(const SystemSaverHost &) = delete;

    OsServices &os() override { return os_; }
    std::unique_ptr<Timer> makeTimer(int interval) override;
    std::unique_ptr<MediaPlayer> makePlayer() override;
    SettingsPaths settingsPaths() override;
    void showError(const QString &message) override;
    bool musicTurn() override;

private:
    OsServices &os_;
    std::unique_ptr<DisplayLock> musicLock_;
};

} // namespace tavrin
