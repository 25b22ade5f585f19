// A front end for tests: its size and scale as the test sets them, every
// present kept as a plain image with what the saver said, the background and
// the hide recorded, and events sent to the saver when the test says.
#pragma once

#include "PixelImage.h"
#include "SaverFrontEnd.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tavrin::test {

class FakeFrontEnd final : public SaverFrontEnd {
public:
    struct Present {
        PixelImage picture; // the top-left width x height pixels, as presented
        BitmapDamage damage;
    };

    void setEvents(SaverEvents *e) override { events = e; }
    Size deviceSize() const override { return size; }
    double scale() const override { return ratio; }
    void present(const PictureView &picture, int width, int height,
                 const BitmapDamage &damage) override {
        if (onPresent)
            onPresent();
        presents.push_back(Present{picture.copy(Rect{0, 0, width, height}), damage});
    }
    void setBackground(std::uint32_t rgb) override { background = rgb; }
    void hide() override { hidden = true; }
    std::uintptr_t windowId() const override { return 42; }

    Size size{320, 240};
    double ratio = 1.0;
    SaverEvents *events = nullptr;
    std::vector<Present> presents;
    std::function<void()> onPresent; // called before a present is kept
    std::int64_t background = -1;    // -1: never set
    bool hidden = false;
};

} // namespace tavrin::test
