// The fatal sound exits. The line is built in a fixed buffer: the longest prefix and message
// make 73 characters.
#include "sound/errors.h"

#include "platform/console.h"
#include "platform/display.h"
#include "platform/exit_codes.h"
#include "platform/textscreen.h"
#include "sound/kit.h"

#include <cstdlib>
#include <cstring>

namespace sound {
namespace {

constexpr std::string_view ErrorPrefix = "MIDAS Error: ";
constexpr std::string_view CloseFailurePrefix = "FATAL MIDAS uninitialization failure: ";

[[noreturn]] void exitWithLine(std::string_view prefix, std::uint16_t code) {
    const std::string_view message = SoundErrorMessages[code < SoundErrorMessages.size() ? code : 1];
    char line[96] = {};
    std::memcpy(line, prefix.data(), prefix.size());
    std::memcpy(line + prefix.size(), message.data(), message.size());
    textModeExit(line);
}

} // namespace

void soundErrorExit(std::uint16_t code) {
    closeSoundKit();
    exitWithLine(ErrorPrefix, code);
}

void soundCloseFailureExit(std::uint16_t code) {
    releaseSoundKit();
    exitWithLine(CloseFailurePrefix, code);
}

void textModeExit(const char* text) {
    // The setup dialog's screen, when it is up, gives the terminal back first: the line then
    // lands at the top of the terminal's own screen and stays there.
    platform::closeTextScreen();
    platform::setMode(platform::ModeText);
    platform::clearTextScreen();
    platform::writeConsoleLine(text);
    std::exit(platform::ExitShowEnded);
}

} // namespace sound
