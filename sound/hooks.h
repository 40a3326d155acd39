// What outlives any one kit in the sound module, in one record: the row-start observer that the
// capture and the page set (kit.h), and the seams that tests set (kit_testing.h, files_testing.h,
// whose calls are in hooks_testing.cpp, linked only into what calls them).
#pragma once

#include "sound/kit.h"

namespace sound {

// Told of every stage marked or undone.
using StageListener = void (*)(Stage stage, bool marked);

struct Hooks {
    RowStartObserver rowStartObserver = nullptr;
    void* rowStartUser = nullptr;
    // Seams: the stage listener; the undo step of `faultStage` answering `faultCode` once; the
    // next heap request of a file's open failing.
    StageListener stageListener = nullptr;
    int faultStage = -1;
    std::uint16_t faultCode = 0;
    bool failFileAllocation = false;
};
extern Hooks hooks;

} // namespace sound
