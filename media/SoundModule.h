// What the program and the sound module (tavrin-sound.so, which holds the
// SDL_mixer player and links the sound libraries) agree on: the module's file
// name and the one function it exports, which makes a player. The number in
// the function's name changes whenever MediaPlayer or the function's
// arguments do, so that a module from another build is refused instead of
// being called.
#pragma once

#include "MediaPlayer.h"

namespace tavrin {

inline constexpr char soundModuleFileName[] = "tavrin-sound.so";
inline constexpr char soundModuleEntry[] = "tavrin_make_sound_player_3";

// The exported function: a new player over the program's loop, owned by the
// caller.
using MakeSoundPlayerFn = MediaPlayer *(*)(const PlayerLoop &loop);

} // namespace tavrin
