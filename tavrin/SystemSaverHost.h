// The program's saver host: the given OS services, the event loop's timers,
// message pump and thread (the program's own loop, or Qt's for the X11
// window), the SDL player, the system locale's date and time formats, Qt's
// text drawing, the settings beside the executable (or in the user's folder),
// errors as one line on standard error (a saver runs under a host that holds
// the keyboard and pointer, where no message box could be answered), and the
// display's music lock (DisplayLock).
#pragma once

#include "QtTextRasterizer.h"
#include "SaverHost.h"

#include <memory>

namespace tavrin {

class DisplayLock;
class EventLoop;
class UiThread;

class SystemSaverHost : public SaverHost {
public:
    // On Qt's event loop: its timers and pump, Qt's date and time formats.
    explicit SystemSaverHost(OsServices &os);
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

    // The Qt application the text drawing needs where the run has none.
    class FontApplication;

private:
    OsServices &os_;
    std::unique_ptr<MessagePump> ownPump_; // Qt's, when on Qt's loop
    std::unique_ptr<UiThread> ownThread_;
    MessagePump *pump_ = nullptr;
    UiThread *uiThread_ = nullptr; // the player's notices
    TimerFactory timers_;
    std::unique_ptr<DateTimeFormat> dateTime_;
    std::unique_ptr<FontApplication> fontApplication_; // before the rasterizer, gone after it
    QtTextRasterizer rasterizer_;
    std::unique_ptr<DisplayLock> musicLock_;
};

} // namespace tavrin
