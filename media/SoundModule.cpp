// The sound module's entry: the one symbol the program looks up in it.
#include "SoundModule.h"
#include "SdlMediaPlayer.h"

#include <QtGlobal>

// NOLINTNEXTLINE(cppcoreguidelines-owning-memory): the caller takes ownership.
extern "C" Q_DECL_EXPORT tavrin::MediaPlayer *tavrin_make_sound_player_1() {
    return new tavrin::SdlMediaPlayer();
}
