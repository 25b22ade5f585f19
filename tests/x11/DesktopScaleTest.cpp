// The desktop's scale: Xft.dpi from the X resources, GDK_SCALE without it,
// QT_SCALE_FACTOR multiplying either, and values that name no scale.
#include "X11Display.h"
#include "X11Host.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(DesktopScale, XftDpiThenGdkScaleTimesQtScaleFactor) {
    const struct {
        const char *name;
        std::string dpi;
        const char *qt;
        const char *gdk;
        double scale;
    } cases[] = {
        {"nothing set", "", nullptr, nullptr, 1.0},
        {"Xft.dpi 192", "192", nullptr, nullptr, 2.0},
        {"Xft.dpi 144", "144", nullptr, nullptr, 1.5},
        {"QT_SCALE_FACTOR alone", "", "2", nullptr, 2.0},
        {"QT_SCALE_FACTOR times Xft.dpi", "192", "1.5", nullptr, 3.0},
        {"GDK_SCALE alone", "", nullptr, "2", 2.0},
        {"Xft.dpi wins over GDK_SCALE", "96", nullptr, "2", 1.0},
        {"QT_SCALE_FACTOR times GDK_SCALE", "", "1.5", "2", 3.0},
        {"a fractional GDK_SCALE is none", "", nullptr, "1.5", 1.0},
        {"garbage counts as unset", "high", "x", "-2", 1.0},
        {"zero counts as unset", "0", "0", "0", 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(DesktopScale(c.dpi, c.qt, c.gdk), c.scale);
    }
}

// RESOURCE_MANAGER as xrdb writes it: one "name:\tvalue" a line; only the
// exact name counts, and the last of several settings.
TEST(DesktopScale, TheResourceIsFoundByItsExactName) {
    const std::string resources = "*customization:\t-color\nXft.antialias:\t1\nXft.dpi:\t120\n"
                                  "Xft.dpiX:\t300\nXft.dpi :  192 \n";
    EXPECT_EQ(ResourceValue(resources, "Xft.dpi"), "192");
    EXPECT_EQ(ResourceValue(resources, "Xft.antialias"), "1");
    EXPECT_EQ(ResourceValue(resources, "Xft.hinting"), "");
    EXPECT_EQ(ResourceValue("", "Xft.dpi"), "");
}

} // namespace
} // namespace tavrin
