// The saver's host on Windows: the Windows OS services, the timers and
// message pump of the saver's message loop, the user's date and time formats
// (GetDateFormatEx, GetTimeFormatEx), GDI's text, the four settings files
// beside the executable, and errors as one line on standard error (a saver
// in full screen shows no box), and the music over MCI, whose notices come
// through the loop's messages.
#pragma once

#include "GdiTextRasterizer.h"
#include "SaverHost.h"
#include "Win32Loop.h"

namespace tavrin {

class Win32DateTimeFormat final : public DateTimeFormat {
public:
    std::u16string shortDate(const LocalDateTime &moment) const override;
    std::u16string longTime(const LocalDateTime &moment) const override;
};

class Win32SaverHost final : public SaverHost {
public:
    Win32SaverHost(OsServices &os, Win32Loop &loop) : os_(os), loop_(loop) {}

    OsServices &os() override { return os_; }
    std::unique_ptr<Timer> makeTimer(int interval) override { return loop_.makeTimer(interval); }
    MessagePump &pump() override { return loop_; }
    std::unique_ptr<MediaPlayer> makePlayer() override;
    const DateTimeFormat &dateTime() override { return dateTime_; }
    TextRasterizer &rasterizer() override { return rasterizer_; }
    SettingsPaths settingsPaths() override;
    void showError(std::u16string_view message) override;
    // One saver runs per desktop: its music is always its own.
    bool musicTurn() override { return true; }

private:
    OsServices &os_;
    Win32Loop &loop_;
    Win32DateTimeFormat dateTime_;
    GdiTextRasterizer rasterizer_;
};

// The player of this build, for the saver's music and the dialog's sound
// test.
std::unique_ptr<MediaPlayer> makeWin32Player();

// One line on standard error, when the process has one.
void WriteErrorLine(std::u16string_view message);

} // namespace tavrin
