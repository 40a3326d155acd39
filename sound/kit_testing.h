// The kit's seams for tests: hearing of stage changes, and a close step made to fail. Nothing
// the program, the page or a tool runs uses them.
#pragma once

#include "sound/hooks.h"
#include "sound/kit.h"

namespace sound {

// Every stage marked or undone is reported.
void setStageListener(StageListener listener);
// The undo step of `stage` answers `code` once.
void failStageUndoOnce(Stage stage, std::uint16_t code);
// The device table back to its built-in records, as detections and starts had not changed them.
void resetSoundDevices();
// No listener, no observer, no step made to fail.
void clearKitSeams();

} // namespace sound
