// Walks the chunks and events of a Standard MIDI File (see MidiWalker.h).
#include "MidiWalker.h"

namespace tavrin::midi {

namespace {

struct Reader {
    const unsigned char *p;
    const unsigned char *end;

    // Never true once p has passed end, so a bad size cannot wrap the count.
    bool has(std::size_t n) const { return p <= end && std::size_t(end - p) >= n; }
    bool u8(uint32_t &v) {
        if (!has(1))
            return false;
        v = *p++;
        return true;
    }
    bool be(int bytes, uint32_t &v) {
        if (!has(std::size_t(bytes)))
            return false;
        v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | *p++;
        return true;
    }
    // A variable-length quantity: at most four bytes.
    bool vlq(uint32_t &v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint32_t b;
            if (!u8(b))
                return false;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool skip(uint32_t n) {
        if (!has(n))
            return false;
        p += n;
        return true;
    }
};

} // namespace

std::optional<Layout> readLayout(std::string_view bytes) {
    Reader r{reinterpret_cast<const unsigned char *>(bytes.data()),
             reinterpret_cast<const unsigned char *>(bytes.data()) + bytes.size()};

    if (bytes.starts_with("RIFF")) {
        // RIFF size, "RMID", then chunks; the MIDI file is the "data" chunk.
        if (bytes.size() < 12 || bytes.substr(8, 4) != "RMID")
            return std::nullopt;
        r.p += 12;
        for (;;) {
            if (!r.has(8))
                return std::nullopt;
            const std::string_view id(reinterpret_cast<const char *>(r.p), 4);
            const uint32_t size = uint32_t(r.p[4]) | (uint32_t(r.p[5]) << 8) |
                                  (uint32_t(r.p[6]) << 16) | (uint32_t(r.p[7]) << 24);
            r.p += 8;
            if (!r.has(size))
                return std::nullopt;
            if (id == "data") {
                r.end = r.p + size;
                break;
            }
            r.p += size;
            // A chunk of odd size is followed by a pad byte, which the last
            // chunk of a file may lack.
            if ((size & 1) && !r.skip(1))
                return std::nullopt;
        }
    }

    Layout layout;
    uint32_t magic, headerLen, tracks;
    if (!r.be(4, magic) || magic != 0x4D546864 /* MThd */ || !r.be(4, headerLen) || headerLen < 6 ||
        !r.be(2, layout.format) || !r.be(2, tracks) || !r.be(2, layout.division) ||
        !r.skip(headerLen - 6))
        return std::nullopt;
    const uint32_t division = layout.division;
    if (layout.format > 2 || tracks == 0 || division == 0)
        return std::nullopt;
    if (division & 0x8000) {
        const int fps = -int(int8_t(division >> 8));
        if ((division & 0xFF) == 0 || (fps != 24 && fps != 25 && fps != 29 && fps != 30))
            return std::nullopt;
    }

    // The tracks; unknown chunks are skipped.
    while (layout.tracks.size() < tracks && r.has(8)) {
        uint32_t id = 0, len = 0;
        if (!r.be(4, id) || !r.be(4, len))
            return std::nullopt;
        const bool track = id == 0x4D54726B; /* MTrk */
        if (!r.has(len)) {
            // Players take a last track whose length overshoots the file as
            // far as it goes; any other chunk that does is a damaged file.
            if (!track)
                return std::nullopt;
            layout.tracks.push_back({{r.p, r.end}, true});
            r.p = r.end;
            break;
        }
        if (track)
            layout.tracks.push_back({{r.p, r.p + len}, false});
        r.p += len;
    }
    if (layout.tracks.empty())
        return std::nullopt;
    return layout;
}

bool walkTrack(const Track &track, const std::function<void(const Event &)> &onEvent,
               uint64_t &endTick) {
    Reader r{track.body.begin, track.body.end};
    uint64_t tick = 0;
    uint32_t status = 0;
    bool ended = false;
    while (r.p < r.end) {
        Event e;
        uint32_t b;
        if (!r.vlq(e.delta))
            return false;
        e.bytes.begin = r.p;
        if (!r.u8(b))
            return false;
        tick += e.delta;
        e.tick = tick;
        if (b == 0xFF) {
            uint32_t type, len;
            if (!r.u8(type) || !r.vlq(len) || !r.has(len))
                return false;
            e.kind = Event::Meta;
            e.status = 0xFF;
            e.metaType = uint8_t(type);
            e.data = {r.p, r.p + len};
            r.p += len;
            ended = type == 0x2F;
        } else if (b == 0xF0 || b == 0xF7) {
            uint32_t len;
            if (!r.vlq(len) || !r.has(len))
                return false;
            e.kind = Event::Sysex;
            e.status = uint8_t(b);
            e.data = {r.p, r.p + len};
            r.p += len;
            status = 0;
        } else {
            uint32_t dataBytes;
            const unsigned char *data = r.p;
            if (b & 0x80) {
                status = b;
                dataBytes = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
            } else {
                if (!status)
                    return false; // data byte without a running status
                dataBytes = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 0 : 1;
                data = r.p - 1;
                e.runningStatus = true;
            }
            if (status >= 0xF0 || !r.skip(dataBytes))
                return false;
            e.kind = Event::Channel;
            e.status = uint8_t(status);
            e.data = {data, r.p};
        }
        e.bytes.end = r.p;
        if (onEvent)
            onEvent(e);
        if (ended)
            break;
    }
    if (track.cutShort && !ended)
        return false;
    endTick = tick;
    return true;
}

} // namespace tavrin::midi
