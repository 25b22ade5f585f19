// What the saver needs from its surroundings besides its front end, behind
// one small interface: the OS services, its timers, message pump and media
// player, the date and time formats and the text drawing of the engine, the
// settings folder, where errors go and the display's music turn. The program
// hands the saver its own host; tests hand it a host of fakes.
#pragma once

#include "DateTimeFormat.h"
#include "MediaPlayer.h"
#include "MessagePump.h"
#include "OsServices.h"
#include "Paths.h"
#include "TextRasterizer.h"
#include "Timer.h"

#include <memory>
#include <string_view>

namespace tavrin {

class SaverHost {
public:
    virtual ~SaverHost() = default;

    // Every OS-specific call of the saver goes here.
    virtual OsServices &os() = 0;
    virtual std::unique_ptr<Timer> makeTimer(int interval) = 0;
    // Runs the messages waiting in the loop at the start of a tick.
    virtual MessagePump &pump() = 0;
    virtual std::unique_ptr<MediaPlayer> makePlayer() = 0;
    // The locale's formats of the macros and the clock row.
    virtual const DateTimeFormat &dateTime() = 0;
    // Measures and draws the text, and says what the system colours are.
    virtual TextRasterizer &rasterizer() = 0;
    // The settings and list files the saver reads at its creation.
    virtual SettingsPaths settingsPaths() = 0;
    // Reports an error: one while the saver was created, or the one that
    // ends its run.
    virtual void showError(std::u16string_view message) = 0;
    // Whether this copy may play the music now: only one copy per display
    // does.
    virtual bool musicTurn() = 0;
};

} // namespace tavrin
