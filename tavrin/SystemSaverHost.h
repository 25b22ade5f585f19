// The program's saver host: the given OS services, the timers, message pump
// and thread of the program's own event loop, the SDL player, the system locale's date and time
// formats, the text drawing of fontconfig and fcft, the settings beside the executable (or in the
// user's folder), errors as one line on standard error (a saver runs under a host that holds the
// keyboard and pointer, where no message box could be answered), and the display's music lock
// (DisplayLock).
#pragma once

#include "FcftTextRasterizer.h"
#include "SaverHost.h"

#include <memory>

namespace tavrin {

class DisplayLock;
class EventLoop;
class UiThread;

class SystemSaverHost : public SaverHost {
public:
    // On `loop`, which outlives the host: its timers, pump and thread, and
    // the C library's date and time formats.
    SystemSaverHost(OsServices &os, EventLoop &loop);
    ~SystemSaverHost() override;
    SystemSaverHost(const SystemSaverHost &) = delete;
    SystemSaverHost &operator=(const SystemSaverHost &) = delete;

    OsServices &os() override { return os_; }
    std::unique_ptr<Timer> makeTimer(int interval) override { return timers_(interval); }
    MessagePump &pump() override { return *pump_; }
    std::unique_ptr<MediaPlayer> makePlayer() override;
    const DateTimeFormat &dateTime() override { return *dateTime_; }
    TextRasterizer &rasterizer() override { return rasterizer_; }
    SettingsPaths settingsPaths() override;
    void showError(std::u16string_view message) override;
    bool musicTurn() override;

private:
    OsServices &os_;
    MessagePump *pump_ = nullptr;
    UiThread *uiThread_ = nullptr; // the player's notices
    TimerFactory timers_;
    std::unique_ptr<DateTimeFormat> dateTime_;
    FcftTextRasterizer rasterizer_;
    std::unique_ptr<DisplayLock> musicLock_;
};

} // namespace tavrin
