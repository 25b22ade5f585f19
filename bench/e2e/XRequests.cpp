// What a program sends the X server to draw, counted from outside: through
// the RECORD extension it sees the requests of the clients that connect after
// it, waits SKIP seconds (the program's start and warm-up), then for SECONDS
// tallies the drawing requests (CopyArea, PutImage, PolyFillRectangle and
// SetClipRectangles) and prints, for each, how many came per second and
// their mean area in pixels (CopyArea: its rectangle; PutImage: its image;
// the others: the sum of their rectangles), rectangle count and length in
// bytes, and the count of all other requests. Two builds of a program that
// draw the same picture can so be compared request by request, which the
// CPU time of the server alone cannot show on a busy machine. -v prints each
// tallied request on the standard error.
//
// usage: XRequests [-v] SKIP SECONDS   (DISPLAY names the screen)
#include "../common/XRecord.h"

#include <xcb/record.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using tavrin::bench::openXRecording;
using tavrin::bench::recordFutureClients;
using tavrin::bench::XRecording;

namespace {

constexpr std::uint8_t SetClipRectangles = 59;
constexpr std::uint8_t CopyArea = 62;
constexpr std::uint8_t PolyFillRectangle = 70;
constexpr std::uint8_t PutImage = 72;
// The categories of the replies: requests clients sent.
constexpr std::uint8_t FromClient = 1;

std::uint32_t read32(const std::uint8_t *p, bool swapped) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return swapped ? __builtin_bswap32(v) : v;
}

std::uint16_t read16(const std::uint8_t *p, bool swapped) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return swapped ? __builtin_bswap16(v) : v;
}

struct Tally {
    std::uint64_t count = 0;
    std::uint64_t pixels = 0;
    std::uint64_t rects = 0;
    std::uint64_t bytes = 0;
};

struct Recorder {
    bool verbose = false;
    bool counting = false;
    std::array<Tally, 128> core{};
    std::uint64_t others = 0;

    // The pixels of the rectangles (x, y, width, height) from `p` to `end`.
    static std::uint64_t rectangles(const std::uint8_t *p, const std::uint8_t *end, bool swapped,
                                    std::uint64_t &n) {
        std::uint64_t pixels = 0;
        for (; p + 8 <= end; p += 8, ++n)
            pixels += std::uint64_t(read16(p + 4, swapped)) * read16(p + 6, swapped);
        return pixels;
    }

    // One request of `bytes` bytes, its fields from `body` on (past the
    // length, or the BIG-REQUESTS length).
    void request(const std::uint8_t *request, const std::uint8_t *body, std::uint64_t bytes,
                 bool swapped) {
        if (!counting)
            return;
        const std::uint8_t major = request[0];
        const std::uint8_t *end = request + bytes;
        std::uint64_t pixels = 0;
        std::uint64_t rects = 0;
        switch (major) {
        case CopyArea: // src, dst, gc, src x y, dst x y, width, height
            if (body + 24 <= end)
                pixels = std::uint64_t(read16(body + 20, swapped)) * read16(body + 22, swapped);
            rects = 1;
            break;
        case PutImage: // drawable, gc, width, height, ...
            if (body + 12 <= end)
                pixels = std::uint64_t(read16(body + 8, swapped)) * read16(body + 10, swapped);
            rects = 1;
            break;
        case PolyFillRectangle: // drawable, gc, rectangles
        case SetClipRectangles: // gc, clip x y, rectangles
            pixels = rectangles(body + 8, end, swapped, rects);
            break;
        default:
            ++others;
            return;
        }
        Tally &t = core[major];
        ++t.count;
        t.pixels += pixels;
        t.rects += rects;
        t.bytes += bytes;
        if (verbose)
            std::fprintf(stderr, "request %u: %llu bytes, %llu rectangles, %llu pixels\n", major,
                         static_cast<unsigned long long>(bytes),
                         static_cast<unsigned long long>(rects),
                         static_cast<unsigned long long>(pixels));
    }

    // Walks the requests of one reply, one after another with no header
    // between.
    void read(const xcb_record_enable_context_reply_t *reply) {
        const std::uint8_t *data = xcb_record_enable_context_data(reply);
        const std::size_t length = std::size_t(xcb_record_enable_context_data_length(reply));
        const bool swapped = reply->client_swapped != 0;
        std::size_t at = 0;
        while (at + 4 <= length) {
            const std::uint8_t *r = data + at;
            std::uint64_t bytes = std::uint64_t(read16(r + 2, swapped)) * 4;
            const std::uint8_t *body = r + 4;
            if (bytes == 0 && at + 8 <= length) {
                bytes = std::uint64_t(read32(r + 4, swapped)) * 4;
                body = r + 8;
            }
            if (bytes < 4 || at + bytes > length)
                break;
            request(r, body, bytes, swapped);
            at += bytes;
        }
    }

    void print(double seconds) const {
        const std::pair<std::uint8_t, const char *> names[] = {
            {CopyArea, "CopyArea"},
            {PutImage, "PutImage"},
            {PolyFillRectangle, "PolyFillRectangle"},
            {SetClipRectangles, "SetClipRectangles"}};
        std::printf("%-18s %9s %12s %10s %11s\n", "request", "per_s", "pixels/req", "rects/req",
                    "bytes/req");
        for (const auto &[major, name] : names) {
            const Tally &t = core[major];
            const double n = t.count != 0 ? double(t.count) : 1.0;
            std::printf("%-18s %9.1f %12.0f %10.1f %11.0f\n", name, double(t.count) / seconds,
                        double(t.pixels) / n, double(t.rects) / n, double(t.bytes) / n);
        }
        std::printf("%-18s %9.1f\n", "others", double(others) / seconds);
    }
};

} // namespace

int main(int argc, char **argv) {
    Recorder recorder;
    int first = 1;
    if (first < argc && std::strcmp(argv[first], "-v") == 0) {
        recorder.verbose = true;
        ++first;
    }
    if (first + 2 != argc) {
        std::fprintf(stderr, "usage: XRequests [-v] SKIP SECONDS\n");
        return 2;
    }
    const double skip = std::strtod(argv[first], nullptr);
    const double seconds = std::strtod(argv[first + 1], nullptr);
    if (!(skip >= 0) || !(seconds > 0)) {
        std::fprintf(stderr, "XRequests: SKIP and SECONDS are seconds, SECONDS above 0\n");
        return 2;
    }

    XRecording rec;
    xcb_record_range_t range{};
    range.core_requests = {1, 127};
    if (!openXRecording("XRequests", rec) || !recordFutureClients("XRequests", rec, &range, 1))
        return 1;

    // The server hands the requests over in batches, as they come: the
    // window is timed by the batches' arrival.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto since = [&start] { return std::chrono::duration<double>(Clock::now() - start); };
    const xcb_record_enable_context_cookie_t cookie =
        xcb_record_enable_context(rec.data, rec.context);
    for (;;) {
        xcb_record_enable_context_reply_t *reply =
            xcb_record_enable_context_reply(rec.data, cookie, nullptr);
        if (!reply) {
            std::fprintf(stderr, "XRequests: the X server ended the recording\n");
            return 1;
        }
        const double now = since().count();
        recorder.counting = now >= skip;
        if (now >= skip + seconds) {
            std::free(reply);
            break;
        }
        if (reply->category == FromClient)
            recorder.read(reply);
        std::free(reply);
    }
    xcb_record_disable_context(rec.control, rec.context);
    xcb_flush(rec.control);
    recorder.print(seconds);
    return 0;
}
