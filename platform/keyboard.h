// The keyboard controller's data port as the show uses it: was Esc pressed? And, for the notice
// before the show, which key was pressed? A press counts even when the key is let go again before
// the next test: a tap between two frames' tests is never lost.
#pragma once

#include <cstdint>

namespace platform {

// True when Esc is held in the show's window now, or was pressed there since the last test (or its
// close button was used). Waits for nothing and takes no key away from anyone. An Esc held since
// before the window or the last forgetKeyPresses saw it pressed counts only once let go and
// pressed anew.
bool escPressed();

// What the notice before the show asks about.
enum class KeyPress : std::uint8_t { None, Esc, G, Other };

// Forgets the presses seen so far; keys down now count only once let go and pressed anew.
void forgetKeyPresses();

// The first key pressed since the last call or forgetKeyPresses (the window's close button as
// Esc; modifiers alone and the fullscreen keys are no press). Waits for nothing.
KeyPress takeKeyPress();

} // namespace platform
