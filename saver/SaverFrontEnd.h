// What the saver needs of the place it is shown on: an X11 window, Wayland
// surfaces, a test's fake. A front end says how large the picture is and at
// which scale, shows the engine's picture with what changed in it, fills what
// the picture does not reach with the background colour, and reports its
// input and its own changes to the saver through SaverEvents. The saver
// (TScreenSaverForm) never knows which front end runs.
#pragma once

#include "BitmapDamage.h"
#include "Geometry.h"
#include "PictureView.h"

#include <cstdint>
#include <string_view>

namespace tavrin {

// What a front end reports, on the user-interface thread.
class SaverEvents {
public:
    virtual ~SaverEvents() = default;
    // A key went down; `key` is the front end's key code (0 when it has none).
    virtual void keyPressed(int key) = 0;
    // A pointer button went down (a turn of the wheel is none).
    virtual void buttonPressed() = 0;
    // The pointer is at `position`, in device pixels of the screen (not of
    // the picture), so that a front end moving its picture on the screen
    // reports no movement of its own.
    virtual void pointerMoved(Point position) = 0;
    // The picture is now `device` pixels large.
    virtual void resized(Size device) = 0;
    // The place the picture is shown on was closed from outside (the window
    // system's close, a lock screen done with its surface).
    virtual void closed() = 0;
    // The front end cannot go on (its display connection broke); `why` is one
    // line without the program's name.
    virtual void lost(std::u16string_view why) = 0;
};

class SaverFrontEnd {
public:
    virtual ~SaverFrontEnd() = default;

    // Where the events go from now on; null: nowhere.
    virtual void setEvents(SaverEvents *events) = 0;
    // The picture's size in device pixels, and device pixels per logical
    // pixel (what the text font's size is multiplied by).
    virtual Size deviceSize() const = 0;
    virtual double scale() const = 0;
    // Shows the top-left width x height pixels of `picture`, given what
    // changed in it since the last call. The view must stay good until the
    // next call or hide(): exposes are repainted from it.
    virtual void present(const PictureView &picture, int width, int height,
                         const BitmapDamage &damage) = 0;
    // The colour (0xRRGGBB) of everything the picture does not reach.
    virtual void setBackground(std::uint32_t rgb) = 0;
    // The run is over: nothing is shown or taken as input any more, and the
    // last picture is not read again.
    virtual void hide() = 0;
    // The window system's id of the window the picture is shown in, as the
    // owner of a password box; 0 when there is none.
    virtual std::uintptr_t windowId() const = 0;
};

} // namespace tavrin
