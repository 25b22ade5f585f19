// What the saver window needs from its surroundings, behind one small
// interface: the OS services, its timers and media player, the settings
// folder, where creation errors go, the preview host's size, the monitors,
// the device pixel ratio and the display's music turn. The program runs the
// window on SystemSaverHost; tests hand it a host of fakes.
#pragma once

#include "MediaPlayer.h"
#include "OsServices.h"
#include "Paths.h"
#include "ScreenLayout.h"
#include "Timer.h"

#include <QSize>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace tavrin {

class DisplayLock;

class SaverHost {
public:
    virtual ~SaverHost() = default;

    // Every OS-specific call of the window goes here.
    virtual OsServices &os() = 0;
    virtual std::unique_ptr<Timer> makeTimer(int interval) = 0;
    virtual std::unique_ptr<MediaPlayer> makePlayer() = 0;
    // The settings and list files the window reads at its creation.
    virtual SettingsPaths settingsPaths() = 0;
    // Reports an error that happened while the window was created.
    virtual void showError(const QString &message) = 0;
    // The size of the preview's host window in device pixels; nullopt when
    // no window has that id.
    virtual std::optional<QSize> parentSize(qint32 window) = 0;
    // The monitors the full-screen run covers.
    virtual ScreenLayout screens() = 0;
    // Device pixels per Qt pixel; nullopt: the window's own ratio.
    virtual std::optional<qreal> devicePixelRatio() = 0;
    // Whether this copy may play the music now: only one copy per display
    // does.
    virtual bool musicTurn() = 0;
};

// The program's host: the given OS services, Qt timers, the SDL player, the
// settings beside the executable (or in the user's folder), errors as one
// line on standard error (a saver runs under a host that holds the keyboard
// and pointer, where no message box could be answered), the X server's
// windows and monitors, and the display's music lock (DisplayLock).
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
    std::optional<QSize> parentSize(qint32 window) override;
    ScreenLayout screens() override;
    std::optional<qreal> devicePixelRatio() override { return std::nullopt; }
    bool musicTurn() override;

private:
    OsServices &os_;
    std::unique_ptr<DisplayLock> musicLock_;
};

} // namespace tavrin
