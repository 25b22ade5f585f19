// The display engine as one object: the text sequencer, the line renderer,
// the offscreen bitmap with its damage log, the current line (CurLine) and
// the text file being read (SrcFile), built from the saver's settings. It
// knows no window: a front end (the X11 saver window, a Wayland surface, a
// test) drives it and shows its picture.
//
// A front end
//  - builds it from the settings with the services below, gives it the
//    window's size in device pixels with resize(), and again at every change
//    of size;
//  - calls Timer1Timer() on every tick of its display timer and enables that
//    timer once to start the run; the tick stops the timer, lets the waiting
//    messages run through the pump, draws, and starts the timer again, so
//    the next tick comes one interval after this tick's work;
//  - is told through its BlitTarget whenever the tick copies its picture to
//    the window: bitBlt(picture(), width, height). It must not call back into
//    the engine there: it notes the copy, and once Timer1Timer() has returned
//    it shows the top-left width x height pixels of picture(), either whole or
//    by taking what changed since its last take (takeDamage(): pixel moves to
//    repeat in order, then rows or rectangles to send again). Between ticks
//    the picture is what the last copy showed: a step-mode scroll after the
//    copy is held until the bitmap is next touched;
//  - repaints an exposed part from picture() and fills what lies outside it
//    with background();
//  - never writes the engine's state: it reads it through the const views.
//
// Everything is in device pixels: the bitmap is as large as the window is on
// the screen, and the font's pixel size is multiplied by the scale the
// engine was built with.
#pragma once

#include "Beeper.h"
#include "BitmapDamage.h"
#include "BlitTarget.h"
#include "Clock.h"
#include "DateTimeFormat.h"
#include "Geometry.h"
#include "LineRenderer.h"
#include "SaverSettings.h"
#include "TextSequencer.h"
#include "Timer.h"

#include <cstdint>
#include <functional>

namespace tavrin {

// What the engine uses from its surroundings. Nothing is owned; everything
// must outlive the engine.
struct EngineServices {
    Timer &timer1;      // the display timer, whose ticks call Timer1Timer
    MessagePump &pump;  // runs the waiting messages at the start of a tick
    const Clock &clock; // the date and time of the macros and the clock row
    // The date and time formats of the macros and the clock row.
    const DateTimeFormat &dateTime;
    Beeper &beeper; // "$b" and the bell character
    // Measures and draws the text into the bitmap.
    TextRasterizer &rasterizer;
    // Told at every copy of the picture to the window; may be null.
    BlitTarget *window = nullptr;
    // Told when a picture of the window's size cannot be held; the display
    // timer then stays off. May be empty.
    std::function<void(int width, int height)> pictureTooLarge;
};

class SaverEngine {
public:
    // Applies the settings: the text font (its pixel size times
    // `fontScale`, the device pixels per layout pixel of the window), the
    // background colour, tab spacing, row step, smooth mode, Timer1's
    // interval and the source lines as given (the caller prunes the file
    // list). The bitmap stays 0 x 0 until the first tick.
    SaverEngine(const SaverSettings &settings, EngineServices services, double fontScale = 1.0);
    SaverEngine(const SaverEngine &) = delete;
    SaverEngine &operator=(const SaverEngine &) = delete;

    // One tick of Timer1.
    void Timer1Timer();

    // The window's size in device pixels. The next tick lays the picture
    // out again when it differs from the bitmap's: cleared, with the cursor
    // on the new bottom row; the place in the text is kept.
    void resize(Size deviceSize);
    Size size() const { return sequencer_.windowSize(); }

    // The bitmap as it is now (32-bit xRGB, device pixels); null before the
    // first tick. Between two ticks it is the picture of the last copy.
    PictureView picture() const { return renderer_.Crt1.picture(); }
    // The background colour (a Windows colour value): what the window shows
    // where nothing was copied yet.
    std::int32_t background() const { return renderer_.Crt1.Canvas().BrushColor(); }
    // What changed in the picture since the last take (see BitmapDamage): a
    // front end that shows it by partial copies takes it at every copy.
    // There is one log, so one front end takes it.
    BitmapDamage takeDamage() { return renderer_.Crt1.takeDamage(); }

    // Read-only views of the engine's state (cursor, row pitch, CurLine;
    // source lines, Phase, EndOfFile, SrcFile).
    const LineRenderer &renderer() const { return renderer_; }
    const TextSequencer &sequencer() const { return sequencer_; }

private:
    // Tests that disturb the picture on purpose reach the renderer here.
    friend struct SaverEngineTestAccess;

    LineRenderer renderer_;
    TextSequencer sequencer_;
};

} // namespace tavrin
