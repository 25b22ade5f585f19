// The saver window's drawing on X11: it brings the window's picture up to
// date with the offscreen bitmap by having the X server repeat the bitmap's
// own moves on the window (a copy of the window onto itself) and sending only
// the rows that changed, instead of the whole frame at every tick. Every xcb
// call of the window's drawing lives here.
#pragma once

#include "BitmapDamage.h"
#include "PictureView.h"

#include "Geometry.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavrin {

class X11Display;

class X11Presenter final {
public:
    // A presenter for X11 window `window` of `display`, or nullptr when the
    // window's pixels are not 32-bit xRGB.
    static std::unique_ptr<X11Presenter> create(X11Display &display, std::uint32_t window);
    ~X11Presenter();
    X11Presenter(const X11Presenter &) = delete;
    X11Presenter &operator=(const X11Presenter &) = delete;

    // Brings the window's top-left width x height pixels to what `picture`
    // holds there, given what changed in it since the last call. Sends the
    // whole area when the damage says so or the window's picture was lost.
    void present(const PictureView &picture, int width, int height, const BitmapDamage &damage);
    // Sends `area` of `picture` (clipped to it) and fills the rest of `area`
    // with `background` (0xRRGGBB); the window's picture no longer matches
    // the last present, so the next one sends everything.
    void paint(const PictureView &picture, const Rect &area, std::uint32_t background);
    // The next present sends everything (after a resize, for example).
    void invalidate() { whole_ = true; }

    // Called when a copy could not read part of the window (it was covered);
    // the caller should repaint.
    std::function<void()> onLost;

private:
    X11Presenter(X11Display &display, std::uint32_t window, std::uint8_t depth, std::uint32_t gc,
                 std::uint32_t quietGc, std::uint32_t clipGc);
    // The window's visibility and the reports of copies from covered parts;
    // true for the reports, which are the presenter's alone.
    bool handle(const void *message);
    // Sends the picture's pixels in the rectangle, or one fill when they are
    // all the same colour.
    void put(const PictureView &picture, int left, int top, int width, int height);
    // Copies the window's pixels at `dest` - (dx, dy) to `dest` through `gc`.
    void copy(const Rect &dest, int dx, int dy, std::uint32_t gc);
    // Makes the copies gathered in group_, as one when there are several.
    void copyGroup();
    // Fills `area` of the window with `pixel` (0xRRGGBB).
    void fill(const Rect &area, std::uint32_t pixel);

    X11Display &display_;
    std::uint32_t window_;
    std::uint8_t depth_;    // 24 or 32: the pixels' alpha byte counts in a 32-bit window
    std::uint32_t gc_;      // reports copies from covered parts
    std::uint32_t quietGc_; // does not: for copies while wholly visible
    std::uint32_t clipGc_;  // with a clip: for several bands as one copy
    int handler_ = 0;
    bool clipExposures_ = false; // clipGc_ reports copies from covered parts
    // Until the server says the window is wholly visible, copies are made
    // with reports.
    bool obscured_ = true;
    bool whole_ = true;
    std::vector<std::uint8_t> packed_; // rows gathered for one request
    // Destinations of bands of one move not yet copied, their bounds and
    // their move.
    struct Rect16 { // as the protocol's RECTANGLE
        std::int16_t x;
        std::int16_t y;
        std::uint16_t width;
        std::uint16_t height;
    };
    std::vector<Rect16> group_;
    // Columns [left, right), rows [top, bottom).
    struct Box {
        int left, top, right, bottom;
        Box moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
        bool intersects(const Box &o) const {
            return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
        }
        Box united(const Box &o) const {
            return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                    std::max(bottom, o.bottom)};
        }
    };
    Box groupBounds_{};
    int groupDx_ = 0;
    int groupDy_ = 0;
};

} // namespace tavrin
