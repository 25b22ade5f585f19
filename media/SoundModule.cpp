// The sound module's entry: the one symbol the program looks up in it.
#include "SoundModule.h"
#include "SdlMediaPlayer.h"

// NOLINTNEXTLINE(cppcoreguidelines-owning-memory): the caller takes ownership.
extern "C" __attribute__((visibility("default"))) tavrin::MediaPlayer *
tavrin_make_sound_player_3(const tavrin::PlayerLoop &loop) {
    return new tavrin::SdlMediaPlayer(loop);
}
