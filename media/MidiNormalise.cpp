// Rewrites a Standard MIDI File for the synthesizer (see MidiNormalise.h).
#include "MidiNormalise.h"
#include "MidiWalker.h"

#include <cstdint>

namespace tavrin {

namespace {

constexpr uint64_t maxDelta = 0x0FFFFFFF; // the largest four-byte delta time

void putBigEndian(std::string &out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

void putVlq(std::string &out, uint32_t v) {
    char digits[4];
    int n = 0;
    digits[n++] = char(v & 0x7F);
    while ((v >>= 7) != 0 && n < 4)
        digits[n++] = char(0x80 | (v & 0x7F));
    while (n > 0)
        out.push_back(digits[--n]);
}

void put(std::string &out, const midi::Span &span) {
    out.append(reinterpret_cast<const char *>(span.begin), span.size());
}

// The length the synthesizer insists on for a meta event of `type`, or -1.
int fixedLength(uint8_t type) {
    switch (type) {
    case 0x2F: // end of track
        return 0;
    case 0x51: // tempo
        return 3;
    case 0x54: // SMPTE offset
        return 5;
    case 0x58: // time signature
        return 4;
    case 0x59: // key signature
        return 2;
    default:
        return -1;
    }
}

// One track's events as the synthesizer gets them.
class TrackWriter {
public:
    void event(const midi::Event &e) {
        switch (e.kind) {
        case midi::Event::Channel:
            putDelta(e.delta);
            if (e.runningStatus && status_ != e.status)
                body_.push_back(char(e.status));
            put(body_, e.bytes);
            status_ = e.status;
            return;
        case midi::Event::Sysex:
            putDelta(e.delta);
            put(body_, e.bytes);
            status_ = 0;
            return;
        case midi::Event::Meta:
            break;
        }
        if (e.metaType == 0x2F) {
            end(e.delta);
            return;
        }
        const int wanted = fixedLength(e.metaType);
        if (wanted >= 0 && e.data.size() != std::size_t(wanted)) {
            pending_ += e.delta; // left out; its time goes to the next event
            return;
        }
        putDelta(e.delta);
        if (e.metaType >= 0x01 && e.metaType <= 0x0F && e.data.size() == 0)
            body_.append("\xFF", 1).append(1, char(e.metaType)).append("\x01 ", 2);
        else
            put(body_, e.bytes);
        status_ = 0;
    }

    // The track as an MTrk chunk, ended if its events had no end.
    void appendTo(std::string &out) {
        if (!ended_)
            end(0);
        out.append("MTrk", 4);
        putBigEndian(out, uint32_t(body_.size()), 4);
        out.append(body_);
    }

private:
    void end(uint32_t delta) {
        putDelta(delta);
        body_.append("\xFF\x2F\x00", 3);
        ended_ = true;
    }

    // Writes the delta time of the next event, with the time of the events
    // left out before it. A sum beyond the largest delta time is carried by
    // blank text events.
    void putDelta(uint32_t delta) {
        pending_ += delta;
        while (pending_ > maxDelta) {
            putVlq(body_, uint32_t(maxDelta));
            body_.append("\xFF\x01\x01 ", 4);
            status_ = 0;
            pending_ -= maxDelta;
        }
        putVlq(body_, uint32_t(pending_));
        pending_ = 0;
    }

    std::string body_;
    uint64_t pending_ = 0;
    uint8_t status_ = 0; // the running status the synthesizer has
    bool ended_ = false;
};

} // namespace

std::optional<std::string> NormaliseMidi(std::string_view bytes) {
    const std::optional<midi::Layout> layout = midi::readLayout(bytes);
    if (!layout)
        return std::nullopt;
    std::string out;
    out.reserve(bytes.size() + 64);
    out.append("MThd\0\0\0\6", 8);
    putBigEndian(out, layout->format, 2);
    putBigEndian(out, uint32_t(layout->tracks.size()), 2);
    putBigEndian(out, layout->division, 2);
    for (const midi::Track &track : layout->tracks) {
        TrackWriter writer;
        uint64_t endTick = 0;
        if (!midi::walkTrack(
                track, [&](const midi::Event &e) { writer.event(e); }, endTick))
            return std::nullopt;
        writer.appendTo(out);
    }
    return out;
}

} // namespace tavrin
