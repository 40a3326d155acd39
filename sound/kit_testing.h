// The kit's seams for tests and tools: hearing of stage changes and row starts, and a close step
// made to fail. Nothing in the show uses them.
#pragma once

#include "sound/kit.h"

namespace sound {

// Every stage marked or undone is reported.
using StageListener = void (*)(Stage stage, bool marked);
void setStageListener(StageListener listener);
// The undo step of `stage` answers `code` once.
void failStageUndoOnce(Stage stage, std::uint16_t code);
// Told of every row start as it is noted, in the device's pull.
void setRowStartObserver(RowStartObserver observer, void* user = nullptr);
// The device table back to its built-in records, as detections and starts had not changed them.
void resetSoundDevices();
// No listener, no observer, no step made to fail.
void clearKitSeams();

} // namespace sound
