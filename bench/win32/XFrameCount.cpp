// Counts from outside the frames a program shows on an X screen, for programs
// no library can be preloaded into (a Windows program under wine). Through
// the X server's RECORD extension it sees the image requests (PutImage,
// MIT-SHM's ShmPutImage, CopyArea) of the clients that connect after it, and
// counts each as a frame: wine draws a window into memory and sends what
// changed since the last time as one image, when the program waits for its
// next message, so a program that changes its picture once a tick sends one
// image a tick. The count is kept as a native 8-byte integer at the start of
// COUNT_FILE, written when the recording begins and after every frame; the
// server hands the requests over in batches, so the count lags the screen by
// up to a batch (a few hundred ms). -v prints each request on the standard
// error.
//
// usage: XFrameCount [-v] COUNT_FILE   (DISPLAY names the screen)
#include "../common/XRecord.h"

#include <xcb/record.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using tavrin::bench::openXRecording;
using tavrin::bench::recordFutureClients;
using tavrin::bench::XRecording;

namespace {

constexpr std::uint8_t CopyArea = 62;
constexpr std::uint8_t PutImage = 72;
constexpr std::uint8_t ShmPutImage = 3;
// The categories of the replies: requests clients sent, and the first reply.
constexpr std::uint8_t FromClient = 1;
constexpr std::uint8_t StartOfData = 4;

struct Counter {
    int fd = -1;
    bool verbose = false;
    std::uint8_t shmOpcode = 0;
    std::uint64_t frames = 0;

    void write() {
        if (pwrite(fd, &frames, sizeof frames, 0) != sizeof frames)
            std::perror("XFrameCount: write");
    }

    void request(std::uint8_t major, std::uint8_t minor, std::uint32_t client,
                 std::uint64_t bytes) {
        const bool image = major == CopyArea || major == PutImage ||
                           (shmOpcode != 0 && major == shmOpcode && minor == ShmPutImage);
        if (!image)
            return;
        if (verbose)
            std::fprintf(stderr, "client 0x%x request %u.%u, %llu bytes\n", client, major, minor,
                         static_cast<unsigned long long>(bytes));
        ++frames;
        write();
    }
};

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

// Walks the requests of one reply, one after another with no header between.
void readRequests(Counter &counter, const xcb_record_enable_context_reply_t *reply) {
    const std::uint8_t *data = xcb_record_enable_context_data(reply);
    const std::size_t length = std::size_t(xcb_record_enable_context_data_length(reply));
    const bool swapped = reply->client_swapped != 0;
    std::size_t at = 0;
    while (at + 4 <= length) {
        const std::uint8_t *request = data + at;
        std::uint64_t bytes = std::uint64_t(read16(request + 2, swapped)) * 4;
        if (bytes == 0 && at + 8 <= length)
            bytes = std::uint64_t(read32(request + 4, swapped)) * 4;
        if (bytes < 4)
            break;
        counter.request(request[0], request[1], reply->xid_base, bytes);
        at += bytes;
    }
}

} // namespace

int main(int argc, char **argv) {
    Counter counter;
    int first = 1;
    while (first < argc && argv[first][0] == '-') {
        if (std::strcmp(argv[first], "-v") == 0) {
            counter.verbose = true;
            ++first;
        } else {
            break;
        }
    }
    if (first + 1 != argc) {
        std::fprintf(stderr, "usage: XFrameCount [-v] COUNT_FILE\n");
        return 2;
    }
    counter.fd = open(argv[first], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (counter.fd < 0) {
        std::perror("XFrameCount: open");
        return 1;
    }

    XRecording rec;
    if (!openXRecording("XFrameCount", rec))
        return 1;
    xcb_connection_t *control = rec.control;
    xcb_query_extension_reply_t *shm =
        xcb_query_extension_reply(control, xcb_query_extension(control, 7, "MIT-SHM"), nullptr);
    if (shm && shm->present)
        counter.shmOpcode = shm->major_opcode;
    std::free(shm);

    xcb_record_range_t ranges[2]{};
    ranges[0].core_requests = {CopyArea, CopyArea};
    ranges[1].core_requests = {PutImage, PutImage};
    if (counter.shmOpcode != 0)
        ranges[1].ext_requests = {{counter.shmOpcode, counter.shmOpcode},
                                  {ShmPutImage, ShmPutImage}};
    if (!recordFutureClients("XFrameCount", rec, ranges, 2))
        return 1;

    const xcb_record_enable_context_cookie_t cookie =
        xcb_record_enable_context(rec.data, rec.context);
    for (;;) {
        xcb_record_enable_context_reply_t *reply =
            xcb_record_enable_context_reply(rec.data, cookie, nullptr);
        if (!reply) {
            std::fprintf(stderr, "XFrameCount: the X server ended the recording\n");
            return 1;
        }
        if (reply->category == FromClient)
            readRequests(counter, reply);
        else if (reply->category == StartOfData)
            counter.write(); // the count is there from now on: the recording has begun

        std::free(reply);
    }
}
