// Creates the program's media player.
#include "MediaPlayer.h"

namespace tavrin {

namespace {
// Stand-in until the SDL_mixer player lands: every Open fails.
class SilentPlayer : public MediaPlayer {
public:
    void Open() override { throw MediaError(QStringLiteral("No audio output.")); }
    void Play() override { throw MediaError(QStringLiteral("No device is open.")); }
    void Stop() override { throw MediaError(QStringLiteral("No device is open.")); }
    void Close() override {}
    MPModes Mode() const override { return mpNotReady; }
};
} // namespace

std::unique_ptr<MediaPlayer> makeMediaPlayer()
{
    return std::make_unique<SilentPlayer>();
}

} // namespace tavrin
