// The program's saver host: the given OS services, the timers, message pump
// and notices of the run's event loop (the program's own loop, or Qt's), the
// SDL player, the system locale's date and time formats, Qt's text drawing,
// the settings beside the executable (or in the user's folder), errors as
// one line on standard error (a saver runs under a host that holds the
// keyboard and pointer, where no message box could be answered), and the
// display's music lock (DisplayLock).
#pragma once

#include "DateTimeFormat.h"
#include "QtTextRasterizer.h"
#include "SaverHost.h"
#include "UiThread.h"

#include <memory>

class QGuiApplication;

namespace tavrin {

class DisplayLock;
class EventLoop;

class SystemSaverHost : public SaverHost {
public:
    // On Qt's event loop, with Qt's locale formats; the application exists.
    explicit SystemSaverHost(OsServices &os);
    // On the program's own loop, with the system's locale formats. Where no
    // Qt application exists, a Qt one without windows (the offscreen
    // platform, never run) is made for the text drawing's fonts.
    SystemSaverHost(OsServices &os, EventLoop &loop);
    ~SystemSaverHost() override;
    SystemSaverHost(const SystemSaverHost &) = delete;
    SystemSaverHost &operator=(const SystemSaverHost &) = delete;

    OsServices &os() override { return os_; }
    std::unique_ptr<Timer> makeTimer(int interval) override { return timers_(interval); }
    MessagePump &pump() override { return *pump_; }
    std::unique_ptr<MediaPlayer> makePlayer() override;
    const DateTimeFormat &dateTime() override { return *dateTime_; }
    TextRasterizer &rasterizer() override { return *rasterizer_; }
    SettingsPaths settingsPaths() override;
    void showError(std::u16string_view message) override;
    bool musicTurn() override;

private:
    OsServices &os_;
    TimerFactory timers_;
    MessagePump *pump_ = nullptr;
    UiThread *uiThread_ = nullptr; // the player's notices
    std::unique_ptr<MessagePump> ownPump_;
    std::unique_ptr<UiThread> ownUiThread_;
    std::unique_ptr<DateTimeFormat> dateTime_;
    std::unique_ptr<QGuiApplication> fontApplication_;
    std::unique_ptr<QtTextRasterizer> rasterizer_;
    std::unique_ptr<DisplayLock> musicLock_;
};

} // namespace tavrin
