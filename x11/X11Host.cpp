// The X11 window's surroundings in the program.
#include "X11Host.h"

#include "X11Display.h"
#include "X11Embed.h"
#include "X11Screens.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tavrin {

namespace {

// `text` as a positive finite number; 0 when it is anything else.
double positive(const char *text) {
    if (!text || !*text)
        return 0;
    // from_chars reads the same whatever the locale, and its stop must be the end of the text, so
    // "96dpi" counts as unset instead of as 96. It accepts "inf" and "nan" as numbers, hence the
    // finite test.
    const char *end = text + std::strlen(text);
    double value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value) || value <= 0)
        return 0;
    return value;
}

} // namespace

double DesktopScale(const std::string &xftDpi, const char *qtScaleFactor, const char *gdkScale) {
    double scale = 1.0;
    const double dpi = positive(xftDpi.c_str());
    const double gdk = positive(gdkScale);
    // Xft.dpi wins over GDK_SCALE, and the Qt factor multiplies the result: 144 gives 1.5, and a
    // QT_SCALE_FACTOR of 2 makes that 3. Without a dpi, a GDK_SCALE of 2 gives 2, while 1.5 is not
    // whole and leaves 1.
    if (dpi > 0)
        scale = dpi / 96.0;
    else if (gdk >= 1 && gdk == std::floor(gdk))
        scale = gdk;
    if (const double qt = positive(qtScaleFactor); qt > 0)
        scale *= qt;
    return scale;
}

double DesktopScale(X11Display &display) {
    return DesktopScale(display.resource("Xft.dpi"), std::getenv("QT_SCALE_FACTOR"),
                        std::getenv("GDK_SCALE"));
}

std::optional<Size> SystemX11WindowHost::parentSize(std::int32_t window) {
    return X11WindowSize(display_, std::uint32_t(window));
}

ScreenLayout SystemX11WindowHost::screens() {
    return X11ScreenLayout(display_);
}

double SystemX11WindowHost::scale() {
    return DesktopScale(display_);
}

} // namespace tavrin
