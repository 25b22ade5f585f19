// Creates the program's media player.
#include "MediaPlayer.h"
#include "SdlMediaPlayer.h"

namespace tavrin {

std::unique_ptr<MediaPlayer> makeMediaPlayer() {
    return std::make_unique<SdlMediaPlayer>();
}

} // namespace tavrin
