// Parses a Standard MIDI File far enough to know its length (see MidiLength.h).
#include "MidiLength.h"
#include "MidiWalker.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>

namespace tavrin {

namespace {

using Tempos = std::multimap<uint64_t, uint32_t>; // tick -> microseconds per quarter note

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

std::optional<double> MidiDurationSeconds(std::string_view bytes) {
    const std::optional<MidiTiming> timing = MidiTimingOf(bytes);
    return timing ? std::optional<double>(timing->seconds) : std::nullopt;
}

std::optional<MidiTiming> MidiTimingOf(std::string_view bytes) {
    const std::optional<midi::Layout> layout = midi::readLayout(bytes);
    if (!layout)
        return std::nullopt;

    // The tracks checked and their tempo changes gathered.
    uint64_t endTick = 0;
    Tempos tempos;
    for (const midi::Track &t : layout->tracks) {
        uint64_t trackEnd = 0;
        const bool wellFormed = midi::walkTrack(
            t,
            [&](const midi::Event &e) {
                if (e.kind == midi::Event::Meta && e.metaType == 0x51 && e.data.size() == 3)
                    tempos.emplace(e.tick, (uint32_t(e.data.begin[0]) << 16) |
                                               (uint32_t(e.data.begin[1]) << 8) | e.data.begin[2]);
            },
            trackEnd);
        if (!wellFormed)
            return std::nullopt;
        endTick = std::max(endTick, trackEnd);
    }

    // Each track's channel events counted by the tenth of a second they fall in.
    std::unordered_map<int64_t, std::int64_t> perTenth;
    for (const midi::Track &t : layout->tracks) {
        TickClock clock(tempos, layout->division);
        uint64_t ignored = 0;
        midi::walkTrack(
            t,
            [&](const midi::Event &e) {
                if (e.kind == midi::Event::Channel)
                    ++perTenth[int64_t(clock.seconds(e.tick) * 10)];
            },
            ignored);
    }
    MidiTiming timing;
    for (const auto &[tenth, count] : perTenth)
        timing.busiestTenth = std::max(timing.busiestTenth, count);
    TickClock clock(tempos, layout->division);
    timing.seconds = clock.seconds(endTick);
    return timing;
}

} // namespace tavrin
