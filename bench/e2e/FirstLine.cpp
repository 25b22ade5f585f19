// The end-to-end benchmark's start-up probe: runs a program and measures the
// time from its exec to the first text on the screen, seen from outside. The
// screen's root background must be black (Xvfb -br) and the program must draw on black:
// the probe reads a band at the bottom left of the screen, where the first
// line appears, again and again until a pixel in it is not black. Then it
// ends the program with SIGTERM and prints "first_line_ms MS".
//
// usage: FirstLine [-t TIMEOUT_MS] PROGRAM [ARG...]   (DISPLAY names the screen)
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int BandWidth = 320;
constexpr int BandHeight = 160;

using Clock = std::chrono::steady_clock;

// True when the band holds a pixel that is not black; false also when the
// image could not be read.
bool bandHasInk(xcb_connection_t *c, xcb_window_t root, int x, int y, int w, int h) {
    xcb_get_image_reply_t *image =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x),
                                          int16_t(y), uint16_t(w), uint16_t(h), ~0u),
                            nullptr);
    if (!image)
        return false;
    const uint8_t *data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    bool ink = false;
    // 32 bits per pixel on a 24-bit screen: the top byte is padding.
    for (int i = 0; i + 3 < length && !ink; i += 4)
        ink = (data[i] | data[i + 1] | data[i + 2]) != 0;
    std::free(image);
    return ink;
}

} // namespace

int main(int argc, char **argv) {
    int timeoutMs = 10000;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-t") == 0) {
        timeoutMs = std::atoi(argv[2]);
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: FirstLine [-t TIMEOUT_MS] PROGRAM [ARG...]\n");
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "FirstLine: cannot open the display\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int w = std::min<int>(BandWidth, screen->width_in_pixels);
    const int h = std::min<int>(BandHeight, screen->height_in_pixels);
    const int y = screen->height_in_pixels - h;
    // A program that drew on the root itself left its picture there.
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    if (bandHasInk(c, screen->root, 0, y, w, h)) {
        std::fprintf(stderr, "FirstLine: the screen is not black before the start\n");
        return 1;
    }

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("FirstLine: fork");
        return 1;
    }
    if (child == 0) {
        execv(argv[first], argv + first);
        std::perror("FirstLine: exec");
        _exit(127);
    }
    int status = 0;
    bool seen = false;
    bool ended = false;
    const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (bandHasInk(c, screen->root, 0, y, w, h)) {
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
        std::fprintf(stderr, "FirstLine: no text on the screen after %.0f ms%s\n", ms,
                     ended ? " (the program ended)" : "");
        return 1;
    }
    std::printf("first_line_ms %.1f\n", ms);
    return 0;
}
