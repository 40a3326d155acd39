// The dialog's screen primitives over the platform's text memory, the stand-in for the VGA text
// memory at B800h and the video BIOS; readKey over the platform's key read, the stand-in for DOS
// function 07h.
#include "setup/screen.h"

#include "platform/display.h"
#include "platform/exit_codes.h"
#include "platform/signals.h"
#include "platform/textscreen.h"

#include <csignal>
#include <cstdlib>

namespace setup {
namespace {

// Every write goes through here. The callers stay on the screen; a cell off it is dropped rather
// than written past text memory.
void cell(int x, int y, std::uint8_t character, std::uint8_t attribute) {
    if (x < 1 || x > platform::TextColumns || y < 1 || y > platform::TextRows) return;
    std::uint8_t* at = platform::textMemory() + ((y - 1) * platform::TextColumns + (x - 1)) * 2;
    at[0] = character;
    at[1] = attribute;
}

// The dialog runs before the sound kit is started, so there is nothing to close but the screen.
[[noreturn]] void interruptExit() {
    const int signal = platform::pendingSignal();
    platform::closeTextScreen();
    std::exit(platform::exitCodeForSignal(signal ? signal : SIGINT));
}

} // namespace

void setVideoMode(std::uint8_t mode) {
    platform::setMode(mode);
    if (mode == platform::ModeText) {
        platform::openTextScreen();
    } else {
        platform::closeTextScreen();
    }
}

void setCursor(int x, int y) {
    // The BIOS takes 8-bit column and row: column 0 becomes FFh.
    platform::setTextCursor(std::uint8_t(x - 1), std::uint8_t(y - 1));
}

void fillBox(int x1, int y1, int x2, int y2, std::uint8_t attribute) {
    for (int y = y1; y <= y2; ++y) repeatChar(x1, y, ' ', attribute, x2 - x1 + 1);
}

void writeField(int x, int y, const char* text, std::uint8_t attribute, int width) {
    int i = 0;
    for (; i < width && text[i] != '\0'; ++i) cell(x + i, y, std::uint8_t(text[i]), attribute);
    for (; i < width; ++i) cell(x + i, y, ' ', attribute);
}

void writeCoded(int x, int y, const std::uint8_t* drawing) {
    std::uint8_t attribute = 0x07;
    // A zero byte ends the string wherever it stands, in the place of a code's parameter too, so
    // a string cut short after FFh or 7Fh is never read past its end.
    for (const std::uint8_t* p = drawing; *p != CodeEnd; ++p) {
        if (*p == CodeAttribute) {
            if (p[1] == CodeEnd) return;
            attribute = *++p;
        } else if (*p == CodeRun) {
            if (p[1] == CodeEnd || p[2] == CodeEnd) return;
            const int count = *++p;
            const std::uint8_t character = *++p;
            repeatChar(x, y, character, attribute, count);
            x += count;
        } else {
            cell(x++, y, *p, attribute);
        }
    }
}

void putChar(int x, int y, std::uint8_t character, std::uint8_t attribute) { cell(x, y, character, attribute); }

void repeatChar(int x, int y, std::uint8_t character, std::uint8_t attribute, int n) {
    for (int i = 0; i < n; ++i) cell(x + i, y, character, attribute);
}

std::uint16_t readKey() {
    const std::uint16_t key = platform::readTextKey();
    if (key == platform::KeyInterrupt) interruptExit();
    return key;
}

} // namespace setup
