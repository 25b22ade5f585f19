// The text sequencer: one display-timer tick at a time, it decides whether the
// picture scrolls by a pixel or the next line is drawn, and takes that line
// from the typed text, the text files of the file list, or a clock row. It
// drives a LineRenderer and owns no window: the timer, the handling of
// waiting messages, the clock and the beeper come in through interfaces.
#pragma once

#include "Beeper.h"
#include "Clock.h"
#include "DateTimeFormat.h"
#include "Geometry.h"
#include "LineRenderer.h"
#include "MessagePump.h"
#include "SourceFile.h"
#include "Timer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrin {

// The display timer's interval for a settings value: a value of 0 or less
// (only from a hand-edited file) would make the timer fire without pause, so
// it counts as the settings dialog's minimum of 10 ms.
int EffectiveInterval(int interval);

class TextSequencer {
public:
    // None of the objects is owned; all must outlive the sequencer. The
    // engine (SaverEngine) gives its renderer (with Crt1's font, brush, _Tab
    // and _Step set), the front end's Timer1 (which calls Timer1Timer), its
    // message pump, clock, beeper and date and time formats, then sets the
    // fields below and the window size.
    TextSequencer(LineRenderer &renderer, Timer &timer, MessagePump &pump, const Clock &clock,
                  Beeper &beeper, const DateTimeFormat &dateTime);

    // The source lines: the typed text's lines, or the paths of the text files.
    std::vector<std::u16string> Lines;
    std::int32_t sourcetype = 1; // 1 = typed text, 0 = file list
    bool fsmooth = false;        // one pixel per tick instead of one row

    std::int32_t SumStep = 0;   // scroll since the last fetch tick
    std::int32_t LineCount = 0; // whole rows in the window, set when the bitmap is sized
    std::int32_t Phase = 0;     // next line, next file, or place in the clock cycle
    std::int32_t EndOfFile = 0; // 0 no file open, > 0 reading, < 0 blank run after a file
    bool BeepRequest = false;
    // The text file being read; null while no file is open.
    std::unique_ptr<SrcFileReader> SrcFile;

    // The window's client size; the window keeps it current. The next tick
    // lays the picture out again for any new size: the bitmap takes it, is
    // cleared, and the cursor goes to the new bottom row.
    void setWindowSize(Size size) { window_ = size; }
    Size windowSize() const { return window_; }

    // Told when the window is larger than a picture that can be held in
    // memory (its width and height); the timer then stays off.
    std::function<void(int width, int height)> onPictureTooLarge;

    // One tick of Timer1.
    void Timer1Timer();
    // Expands the macros of CurLine and sets BeepRequest when it held "$b".
    void ExpandMacros();

private:
    // False when the bitmap cannot be made as large as the window.
    bool sizeToWindow();
    void advance();
    void beepIfRequested();
    void stepTypedText();
    // One clock fetch; `phase` is the place in the clock's cycle.
    void stepClock(std::int32_t &phase);
    void stepFileList();
    // Opens the first entry from Phase on that can be opened, trying each
    // entry once, and leaves Phase after it; false when none could be opened
    // (Phase is then where it started).
    bool openNextFile();

    LineRenderer &r_;
    Timer &timer_;
    MessagePump &pump_;
    const Clock &clock_;
    Beeper &beeper_;
    const DateTimeFormat &dateTime_;
    Size window_{0, 0};
    // The clock's cycle while no listed file can be opened; from the clock
    // row again once a file opens.
    std::int32_t noFilePhase_ = 0;
};

} // namespace tavrin
