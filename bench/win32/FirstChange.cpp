// The Windows benchmark's start-up probe: runs a program and measures the
// time from its exec to the first change on the screen, seen from outside.
// It waits until a small area at the centre of the screen is one colour (the
// root's, nothing over it), starts the program and reads that area again and
// again, every half millisecond, until a pixel in it is another colour. Then
// it ends the program with SIGTERM and prints "first_change_ms MS".
//
// usage: FirstChange [-t TIMEOUT_MS] PROGRAM [ARG...]   (DISPLAY names the screen)
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int Side = 32;
// What colour() gives for an area of more than one colour (no 24-bit pixel).
constexpr std::uint32_t Mixed = 0xFFFFFFFFu;

using Clock = std::chrono::steady_clock;

struct Area {
    xcb_connection_t *c;
    xcb_window_t root;
    int x;
    int y;

    // The area's colour when it is all one, Mixed when it is not, none when
    // it could not be read.
    std::optional<std::uint32_t> colour() const {
        xcb_get_image_reply_t *image =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x),
                                              int16_t(y), Side, Side, ~0u),
                                nullptr);
        if (!image)
            return std::nullopt;
        const std::uint8_t *data = xcb_get_image_data(image);
        const int length = xcb_get_image_data_length(image);
        std::optional<std::uint32_t> one;
        // 32 bits per pixel on a 24-bit screen: the top byte is padding.
        for (int i = 0; i + 3 < length; i += 4) {
            const std::uint32_t pixel = data[i] | data[i + 1] << 8 | data[i + 2] << 16;
            if (!one)
                one = pixel;
            else if (*one != pixel) {
                one = Mixed;
                break;
            }
        }
        std::free(image);
        return one;
    }
};

} // namespace

int main(int argc, char **argv) {
    int timeoutMs = 10000;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-t") == 0) {
        timeoutMs = std::atoi(argv[2]);
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: FirstChange [-t TIMEOUT_MS] PROGRAM [ARG...]\n");
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "FirstChange: cannot open the display\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const Area area{c, screen->root, (screen->width_in_pixels - Side) / 2,
                    (screen->height_in_pixels - Side) / 2};
    std::optional<std::uint32_t> before;
    for (int i = 0; i < 500; ++i) {
        before = area.colour();
        if (before && *before != Mixed)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!before || *before == Mixed) {
        std::fprintf(stderr,
                     "FirstChange: the screen's centre is not one colour before the start\n");
        return 1;
    }

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("FirstChange: fork");
        return 1;
    }
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::perror("FirstChange: exec");
        _exit(127);
    }
    int status = 0;
    bool seen = false;
    bool ended = false;
    const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        const std::optional<std::uint32_t> now = area.colour();
        if (now && *now != *before) {
            seen = true;
            break;
        }
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!ended) {
        kill(child, SIGTERM);
        waitpid(child, &status, 0);
    }
    xcb_disconnect(c);
    if (!seen) {
        std::fprintf(stderr, "FirstChange: no change on the screen after %.0f ms%s\n", ms,
                     ended ? " (the program ended)" : "");
        return 1;
    }
    std::printf("first_change_ms %.1f\n", ms);
    return 0;
}
