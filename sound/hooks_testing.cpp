// The calls of the sound module's seams for tests (kit_testing.h, files_testing.h), over its one
// record of hooks. Nothing the program, the page or a tool runs calls them, so no program links
// this file in.
#include "sound/files_testing.h"
#include "sound/hooks.h"
#include "sound/kit_testing.h"

namespace sound {

void setStageListener(StageListener listener) { hooks.stageListener = listener; }

void failStageUndoOnce(Stage stage, std::uint16_t code) {
    hooks.faultStage = stage;
    hooks.faultCode = code;
}

void clearKitSeams() {
    hooks = {};
    setRowStartObserver(nullptr);
}

void failNextFileStateAllocation() { hooks.failFileAllocation = true; }

} // namespace sound
