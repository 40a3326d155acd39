// The keys of the notice the program can show before the show (the page shows its own and starts
// the program without it): the first key pressed since the last look, kept by the page.
#include "platform/keyboard.h"
#include "platform/web/web_bridge.h"

namespace platform {

void forgetKeyPresses() { web_forget_key_presses(); }

KeyPress takeKeyPress() {
    switch (web_take_key_press()) {
    case 1: return KeyPress::Esc;
    case 2: return KeyPress::G;
    case 3: return KeyPress::Other;
    default: return KeyPress::None;
    }
}

} // namespace platform
