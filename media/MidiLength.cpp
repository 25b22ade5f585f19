// Parses a Standard MIDI File far enough to know its length (see MidiLength.h).
#include "MidiLength.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

namespace tavrin {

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

using Tempos = std::multimap<uint64_t, uint32_t>; // tick -> microseconds per quarter note
using EventFn = std::function<void(uint64_t tick)>;

// Walks one track: its end tick, its tempo changes into `tempos` and the
// tick of each channel event to `onEvent` (when set).
bool parseTrack(Reader r, uint64_t &endTick, Tempos &tempos, const EventFn &onEvent) {
    uint64_t tick = 0;
    uint32_t status = 0;
    while (r.p < r.end) {
        uint32_t delta, b;
        if (!r.vlq(delta) || !r.u8(b))
            return false;
        tick += delta;
        if (b == 0xFF) {
            uint32_t type, len;
            if (!r.u8(type) || !r.vlq(len) || !r.has(len))
                return false;
            if (type == 0x51 && len == 3)
                tempos.emplace(tick, (uint32_t(r.p[0]) << 16) | (uint32_t(r.p[1]) << 8) | r.p[2]);
            r.p += len;
            if (type == 0x2F)
                break;
        } else if (b == 0xF0 || b == 0xF7) {
            uint32_t len;
            if (!r.vlq(len) || !r.skip(len))
                return false;
            status = 0;
        } else {
            uint32_t dataBytes;
            if (b & 0x80) {
                status = b;
                dataBytes = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
            } else {
                if (!status)
                    return false; // data byte without a running status
                dataBytes = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 0 : 1;
            }
            if (status >= 0xF0 || !r.skip(dataBytes))
                return false;
            if (onEvent)
                onEvent(tick);
        }
    }
    endTick = tick;
    return true;
}

// Seconds from the start at a tick, for ticks met in increasing order: the
// tempo changes passed so far are kept.
class TickClock {
public:
    TickClock(const Tempos &tempos, uint32_t division) : tempos_(tempos), division_(division) {
        next_ = tempos_.begin();
    }
    double seconds(uint64_t tick) {
        if (division_ & 0x8000) {
            // SMPTE time: frames per second (-24, -25, -29 for 29.97, -30)
            // and ticks per frame; tempo changes do not apply.
            const int fps = -int(int8_t(division_ >> 8));
            return double(tick) / ((fps == 29 ? 29.97 : fps) * int(division_ & 0xFF));
        }
        while (next_ != tempos_.end() && next_->first < tick) {
            at_ += double(next_->first - tick_) * tempo_ / (1e6 * division_);
            tick_ = next_->first;
            tempo_ = next_->second;
            ++next_;
        }
        return at_ + double(tick - tick_) * tempo_ / (1e6 * division_);
    }

private:
    const Tempos &tempos_;
    uint32_t division_;
    Tempos::const_iterator next_;
    uint64_t tick_ = 0;
    double at_ = 0;
    uint32_t tempo_ = 500000; // microseconds per quarter note
};

} // namespace

std::optional<double> MidiDurationSeconds(const QByteArray &bytes) {
    const std::optional<MidiTiming> timing = MidiTimingOf(bytes);
    return timing ? std::optional<double>(timing->seconds) : std::nullopt;
}

std::optional<MidiTiming> MidiTimingOf(const QByteArray &bytes) {
    Reader r{reinterpret_cast<const unsigned char *>(bytes.constData()),
             reinterpret_cast<const unsigned char *>(bytes.constData()) + bytes.size()};

    if (bytes.startsWith("RIFF")) {
        // RIFF size, "RMID", then chunks; the MIDI file is the "data" chunk.
        if (bytes.size() < 12 || bytes.mid(8, 4) != "RMID")
            return std::nullopt;
        r.p += 12;
        for (;;) {
            if (!r.has(8))
                return std::nullopt;
            const QByteArray id(reinterpret_cast<const char *>(r.p), 4);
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

    uint32_t magic, headerLen, format, tracks, division;
    if (!r.be(4, magic) || magic != 0x4D546864 /* MThd */ || !r.be(4, headerLen) || headerLen < 6 ||
        !r.be(2, format) || !r.be(2, tracks) || !r.be(2, division) || !r.skip(headerLen - 6))
        return std::nullopt;
    if (format > 2 || tracks == 0 || division == 0)
        return std::nullopt;
    if (division & 0x8000) {
        const int fps = -int(int8_t(division >> 8));
        if ((division & 0xFF) == 0 || (fps != 24 && fps != 25 && fps != 29 && fps != 30))
            return std::nullopt;
    }

    // The tracks, checked and their tempo changes gathered; unknown chunks
    // are skipped.
    std::vector<Reader> found;
    uint64_t endTick = 0;
    Tempos tempos;
    while (found.size() < tracks && r.has(8)) {
        uint32_t id = 0, len = 0;
        if (!r.be(4, id) || !r.be(4, len) || !r.has(len))
            return std::nullopt;
        if (id == 0x4D54726B /* MTrk */) {
            found.push_back(Reader{r.p, r.p + len});
            uint64_t trackEnd = 0;
            if (!parseTrack(found.back(), trackEnd, tempos, {}))
                return std::nullopt;
            endTick = std::max(endTick, trackEnd);
        }
        r.p += len;
    }
    if (found.empty())
        return std::nullopt;

    // Each track's events counted by the tenth of a second they fall in.
    std::unordered_map<int64_t, qint64> perTenth;
    for (const Reader &t : found) {
        TickClock clock(tempos, division);
        uint64_t ignored = 0;
        Tempos again;
        parseTrack(t, ignored, again,
                   [&](uint64_t tick) { ++perTenth[int64_t(clock.seconds(tick) * 10)]; });
    }
    MidiTiming timing;
    for (const auto &[tenth, count] : perTenth)
        timing.busiestTenth = std::max(timing.busiestTenth, count);
    TickClock clock(tempos, division);
    timing.seconds = clock.seconds(endTick);
    return timing;
}

} // namespace tavrin
