// The first-run sound setup: the check for MIDAS.CFG at start-up, the dialog that asks for the
// sound card and the settings its device needs, and the save with its one console line.
#pragma once

namespace sound {
struct SoundSettings;
}

namespace setup {

// Runs the setup when MIDAS.CFG cannot be opened.
void ensureSoundConfig();

// The dialog over settings of all zeros, then their save and "Configuration written to MIDAS.CFG", or
// "Configuration NOT saved" after a cancel.
void runSoundSetup();

// The whole dialog: 1 when every question asked was answered, 0 when the user cancelled. Fills
// the deviceNumber and cardType of `settings` and the settings it asked for; the others keep
// what they held.
int soundSetupDialog(sound::SoundSettings& settings);

} // namespace setup
