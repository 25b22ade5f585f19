// The media player the tests put in the real one's place. On its own it makes
// no sound and keeps the real player's rules (Open closes an open device
// first; Play and Stop need an open device), and a playback ends only when the
// test calls finish(). Given a real player, it passes every command on to it
// and only records them. Either way it records what its caller did.
#pragma once

#include "MediaPlayer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tavrin::test {

class FakeMediaPlayer : public MediaPlayer {
public:
    FakeMediaPlayer() = default;
    // `destroyed` is set when the player goes (for a player the code under
    // test owns).
    explicit FakeMediaPlayer(bool *destroyed) : destroyed_(destroyed) {}
    // The commands go to `log` instead of `calls`; `log` outlives a player
    // the code under test owns.
    explicit FakeMediaPlayer(std::vector<std::u16string> *log) : log_(log) {}
    // Passes every command on to `inner` and its notices back; `inner` must
    // send no notice once this player is gone.
    explicit FakeMediaPlayer(MediaPlayer &inner) : inner_(&inner) {
        inner.OnNotify = [this](NotifyValue v) {
            if (OnNotify)
                OnNotify(v);
        };
    }
    ~FakeMediaPlayer() override {
        if (destroyed_)
            *destroyed_ = true;
    }

    // Every Open ("Open <file>"), and every Play, Stop and Close that found
    // an open device, in order.
    std::vector<std::u16string> calls;
    // The file of every Play.
    std::vector<std::u16string> played;
    // Files whose Open throws "cannot open <file>".
    std::set<std::u16string> unopenable;
    // Every Open throws SoundUnavailable("no sound module"), as the program's
    // player does without its module.
    bool unavailable = false;
    // The state without a real player; a test may set it.
    MPModes mode = mpNotReady;

    void Open() override {
        const std::u16string file = FileName().u16string();
        record(u"Open " + file);
        if (inner_) {
            inner_->setFileName(FileName());
            inner_->setDeviceType(DeviceType());
            inner_->Open();
            return;
        }
        mode = mpNotReady; // an open device closes first
        if (unavailable)
            throw SoundUnavailable(u"no sound module");
        if (unopenable.contains(file))
            throw MediaError(u"cannot open " + file);
        mode = mpStopped;
    }
    void Play() override {
        if (inner_)
            inner_->Play();
        else if (mode == mpNotReady)
            throw MediaError(u"no device");
        else
            mode = mpPlaying;
        record(u"Play");
        played.push_back(FileName().u16string());
    }
    void Stop() override {
        if (inner_)
            inner_->Stop();
        else if (mode == mpNotReady)
            throw MediaError(u"no device");
        else
            mode = mpStopped;
        record(u"Stop");
    }
    void Close() override {
        if (Mode() == mpNotReady)
            return; // nothing to close
        if (inner_)
            inner_->Close();
        mode = mpNotReady;
        record(u"Close");
    }
    MPModes Mode() const override { return inner_ ? inner_->Mode() : mode; }

    // The current playback comes to an end, reported as `value`.
    void finish(NotifyValue value = nvSuccessful) {
        ASSERT_EQ(inner_, nullptr) << "a real player ends its own playbacks";
        ASSERT_EQ(mode, mpPlaying) << "no playback to finish";
        mode = mpStopped;
        if (OnNotify)
            OnNotify(value);
    }

private:
    void record(const std::u16string &call) { (log_ ? *log_ : calls).push_back(call); }

    bool *destroyed_ = nullptr;
    std::vector<std::u16string> *log_ = nullptr;
    MediaPlayer *inner_ = nullptr;
};

} // namespace tavrin::test
