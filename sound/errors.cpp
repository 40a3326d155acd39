// The text-mode exit the fatal sound exits end in.
#include "sound/errors.h"

#include "platform/console.h"
#include "platform/display.h"
#include "platform/exit_codes.h"
#include "platform/textscreen.h"

#include <cstdlib>

namespace sound {

void textModeExit(const char* text, const std::vector<std::string>& notes) {
    // The setup dialog's screen, when it is up, gives the terminal back first: the line then
    // lands at the top of the terminal's own screen and stays there.
    platform::closeTextScreen();
    platform::setMode(platform::ModeText);
    platform::clearTextScreen();
    platform::writeConsoleLine(text);
    for (const std::string& note : notes) platform::writeConsoleNote(note.c_str());
    platform::holdClosingLines();
    std::exit(platform::ExitShowEnded);
}

} // namespace sound
