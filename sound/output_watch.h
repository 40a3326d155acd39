// The watch over the sound output, looked at once a frame: an output that, once playing, asks for
// no sound for two seconds while it should be playing is replaced by a silent one of the same
// format, so that the song, and the show timed by it, go on.
#pragma once

namespace sound {

struct Kit;

void watchOutput(Kit& kit);

} // namespace sound
