// The display tick and its three line sources.
#include "TextSequencer.h"

#include "Macros.h"
#include "Paths.h"
#include "SaverSettings.h"

namespace tavrin {

namespace {

// Starts the timer again when the tick is left, however it is left, so that
// nothing that goes wrong in one tick stops the display.
class RestartOnExit {
public:
    explicit RestartOnExit(Timer &timer) : timer_(timer) {}
    ~RestartOnExit() {
        if (!cancelled_)
            timer_.setEnabled(true);
    }
    void cancel() { cancelled_ = true; }
    RestartOnExit(const RestartOnExit &) = delete;
    RestartOnExit &operator=(const RestartOnExit &) = delete;

private:
    Timer &timer_;
    bool cancelled_ = false;
};

} // namespace

int EffectiveInterval(int interval) {
    return interval <= 0 ? 10 : interval;
}

TextSequencer::TextSequencer(LineRenderer &renderer, Timer &timer, MessagePump &pump,
                             const Clock &clock, Beeper &beeper, const DateTimeFormat &dateTime)
    : r_(renderer), timer_(timer), pump_(pump), clock_(clock), beeper_(beeper),
      dateTime_(dateTime) {}

void TextSequencer::ExpandMacros() {
    // Every macro starts with '$': a line without one is left as it is, and
    // the clock, whose local time is costly to read, is not asked.
    if (r_.CurLine.find(u'$') == std::u16string::npos)
        return;
    if (expandLineMacros(r_.CurLine, clock_.now(), dateTime_))
        BeepRequest = true;
}

void TextSequencer::Timer1Timer() {
    timer_.setEnabled(false);
    RestartOnExit restart(timer_);
    pump_.processMessages();

    r_.dYH = r_.Crt1.Canvas().TextHeight(u"H");
    if ((r_.Crt1.Width() != window_.width || r_.Crt1.Height() != window_.height) &&
        !sizeToWindow()) {
        restart.cancel();
        if (onPictureTooLarge)
            onPictureTooLarge(window_.width, window_.height);
        return;
    }
    BeepRequest = false;

    SumStep += fsmooth ? 1 : r_.NumStep;
    if (SumStep < r_.NumStep) {
        r_.ScrollUp(1);
        r_.BlitBuffer();
        return;
    }
    SumStep = 0;
    if (Lines.empty())
        stepClock(Phase);
    else if (sourcetype == 0)
        stepFileList();
    else
        stepTypedText();
}

bool TextSequencer::sizeToWindow() {
    r_.ApplyHeldScroll();
    if (!r_.Crt1.SetSize(window_.width, window_.height))
        return false;
    r_.ClearScreen();
    // A row pitch below one pixel can only come from a hand-edited step; one
    // pixel keeps the row count finite, and Locate places the cursor with the
    // same pitch.
    r_.NumStep = RowPitch(r_.dYH, r_._Step);
    LineCount = r_.Crt1.Height() / r_.NumStep;
    r_.Locate(0, LineCount - 1);
    return true;
}

void TextSequencer::advance() {
    // The window shows the scroll with the next copy: until the bitmap is
    // touched again it keeps the picture it was copied with, so that a front
    // end that shows it after the tick, or repaints from it between ticks,
    // shows the newest line on the bottom row.
    if (!fsmooth)
        r_.HoldScroll(r_.NumStep);
}

void TextSequencer::beepIfRequested() {
    if (BeepRequest) {
        beeper_.beep();
        BeepRequest = false;
    }
}

void TextSequencer::stepTypedText() {
    if (!r_.CurLine.empty()) {
        r_.PrintLine();
        advance();
        return;
    }
    if (Phase >= 0) {
        r_.CurLine = Phase < std::int32_t(Lines.size())
                         ? Lines[std::size_t(Phase)].substr(0, MaxSourceLineLength)
                         : std::u16string();
        ExpandMacros();
        beepIfRequested();
        r_.PrintLine();
        advance();
        if (++Phase >= std::int32_t(Lines.size()))
            Phase = -(LineCount + 1);
        return;
    }
    r_.CurLine.clear();
    r_.PrintLine();
    advance();
    ++Phase;
}

void TextSequencer::stepClock(std::int32_t &phase) {
    if (phase == 0)
        r_.CurLine = defaultDateTimeString(clock_.now(), dateTime_);
    else
        r_.CurLine.clear();
    r_.PrintLine();
    advance();
    if (++phase >= LineCount - 2)
        phase = 0;
}

bool TextSequencer::openNextFile() {
    const auto count = std::int32_t(Lines.size());
    if (Phase < 0 || Phase >= count)
        Phase = 0;
    // One round at most: an entry that cannot be opened is passed over until
    // the list comes round to it again.
    for (std::int32_t tried = 0; tried < count; ++tried) {
        const std::int32_t entry = Phase;
        if (++Phase >= count)
            Phase = 0;
        auto file = std::make_unique<SrcFileReader>();
        const std::u16string name = Lines[std::size_t(entry)].substr(0, MaxSourceLineLength);
        if (file->open(TextPath(name))) {
            SrcFile = std::move(file);
            return true;
        }
    }
    return false;
}

void TextSequencer::stepFileList() {
    if (EndOfFile == 0) {
        if (!openNextFile()) {
            // No entry can be opened now: the clock keeps the display moving
            // and the whole list is tried again at the next fetch tick.
            stepClock(noFilePhase_);
            return;
        }
        noFilePhase_ = 0;
        SumStep = r_.NumStep;
        advance();
        EndOfFile = 1;
        return;
    }
    if (EndOfFile < 0) {
        if (!fsmooth) {
            r_.ScrollUp(r_.NumStep);
            r_.PrintLine();
        }
        ++EndOfFile;
        return;
    }
    if (!r_.CurLine.empty()) {
        r_.PrintLine();
        advance();
        return;
    }
    if (!SrcFile || SrcFile->atEnd()) {
        SrcFile.reset();
        EndOfFile = -(LineCount + 1);
        return;
    }
    r_.CurLine = SrcFile->readLine();
    ExpandMacros();
    r_.PrintLine();
    advance();
    beepIfRequested();
}

} // namespace tavrin
