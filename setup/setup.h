// The first-run sound setup: the check for MIDAS.CFG at start-up, the dialog that asks for the
// sound card and the settings its device needs, and the save with its one console line.
#pragma once

#include <cstddef>

namespace setup {

// Runs the setup when MIDAS.CFG cannot be opened.
void ensureSoundConfig();

// The dialog, then the save and "Configuration written to MIDAS.CFG", or "Configuration NOT
// saved" after a cancel.
void runSoundSetup();

// The whole dialog: 1 when every question asked was answered, 0 when the user cancelled. Fills
// SoundConfig's deviceNumber and cardType and the settings it asked for.
int soundSetupDialog();

// The questions, each answering ok: 1 answered, 0 cancelled.
int askSoundCard();
int askPort();
int askIrq();
int askDma();
int askMixingRate();
int askOutputMode();

// The heap the card list and the port names come from (malloc-compatible; free gives them
// back); tests replace it to see the out-of-memory exit. nullptr restores malloc.
using DialogAllocator = void* (*)(std::size_t bytes);
void setDialogAllocator(DialogAllocator allocator);

} // namespace setup
