// The watch over the sound output, looked at once a frame: an output that, once playing, asks for
// no sound for two seconds while it should be playing, or that has not begun to play five seconds
// after it opened, is replaced by a silent one of the same format, so that the song, and the show
// timed by it, go on; the platform tells the user.
#pragma once

namespace sound {

struct Kit;

void watchOutput(Kit& kit);

} // namespace sound
