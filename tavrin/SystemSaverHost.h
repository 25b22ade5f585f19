// The program's saver host: the given OS services, Qt timers and Qt's event
// loop as the message pump, the SDL player, the system locale's date and
// time formats, Qt's text drawing, the settings beside the executable (or in
// the user's folder), errors as one line on standard error (a saver runs
// under a host that holds the keyboard and pointer, where no message box
// could be answered), and the display's music lock (DisplayLock).
#pragma once

#include "QtDateTimeFormat.h"
#include "QtTextRasterizer.h"
#include "QtTimer.h"
#include "QtUiThread.h"
#include "SaverHost.h"

#include <memory>

namespace tavrin {

class DisplayLock;

class SystemSaverHost : public SaverHost {
public:
    explicit SystemSaverHost(OsServices &os);
    ~SystemSaverHost() override;
    SystemSaverHost(const SystemSaverHost &) = delete;
    SystemSaverHost &operator=(const SystemSaverHost &) = delete;

    OsServices &os() override { return os_; }
    std::unique_ptr<Timer> makeTimer(int interval) override;
    MessagePump &pump() override { return pump_; }
    std::unique_ptr<MediaPlayer> makePlayer() override;
    const DateTimeFormat &dateTime() override { return dateTime_; }
    TextRasterizer &rasterizer() override { return rasterizer_; }
    SettingsPaths settingsPaths() override;
    void showError(std::u16string_view message) override;
    bool musicTurn() override;

private:
    OsServices &os_;
    QtMessagePump pump_;
    QtUiThread uiThread_; // the player's notices
    QtDateTimeFormat dateTime_;
    QtTextRasterizer rasterizer_;
    std::unique_ptr<DisplayLock> musicLock_;
};

} // namespace tavrin
