// The text screen in the show's window, the way the page draws it on its canvas: text memory in
// the PC's 8x16 font (640x400, shown in the window's 4:3 area like the VGA showed its text mode),
// a steady underline cursor, the window's key events as DOS key codes, and the console's lines.
// The font is the installed data file, read when the screen first opens; without it the cells show
// their colours. The window shows text memory from the dialog's start to the show's mode set, and
// again from a mode 3 set on (the error exit's), where a line written is held for the user to read.
#include "platform/sdl/text_window.h"

#include "platform/common/text_state.h"
#include "platform/data_files.h"
#include "platform/display.h"
#include "platform/signals.h"
#include "platform/sdl/presenter.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/text_font.h"
#include "platform/textscreen.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform::sdl {
namespace {

constexpr const char* FontName = "cp437-8x16.psf";
// The cursor's scan lines in a 16-line cell, as the BIOS sets them for mode 3.
constexpr int CursorFirstLine = 14;
constexpr int CursorLastLine = 15;
// How often the key wait looks at the signal flag.
constexpr int SignalPollMs = 50;

// The text screen in the window, for the whole run. Only the main loop touches it (the dialog's
// key waits, the console's lines, the mode sets, and the hold at the program's end).
struct TextWindow {
    TextScreenChoice choice = TextScreenChoice::NotChosen; // the terminal's screen or this one
    bool open = false;        // between openTextWindow and closeTextWindow: keys are taken
    bool used = false;        // the window was opened for the text screen
    bool showingText = false; // the window shows text memory now, not the show's frames
    bool lineToHold = false;  // a console line was written while it did: held at the program's end
    TextGlyphs glyphs{};      // loaded at the first open
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t(TextPixelWidth) * TextPixelHeight); // as the window is given them
    std::vector<std::uint16_t> waiting; // keys taken from an event but not yet answered (a text event can carry several)
};
TextWindow textWindow;

// Extended keys as DOS reports them: 256 plus the PC scan code.
struct ExtendedKey {
    SDL_Scancode scancode;
    std::uint8_t pcScanCode;
};
constexpr ExtendedKey ExtendedKeys[] = {
    {SDL_SCANCODE_UP, 0x48},     {SDL_SCANCODE_DOWN, 0x50},  {SDL_SCANCODE_LEFT, 0x4B},
    {SDL_SCANCODE_RIGHT, 0x4D},  {SDL_SCANCODE_HOME, 0x47},  {SDL_SCANCODE_END, 0x4F},
    {SDL_SCANCODE_PAGEUP, 0x49}, {SDL_SCANCODE_PAGEDOWN, 0x51}, {SDL_SCANCODE_INSERT, 0x52},
    {SDL_SCANCODE_DELETE, 0x53}, {SDL_SCANCODE_F1, 0x3B},    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},     {SDL_SCANCODE_F4, 0x3E},    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},     {SDL_SCANCODE_F7, 0x41},    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},     {SDL_SCANCODE_F10, 0x44},
};

// Keys that are one character code.
struct CodeKey {
    SDL_Scancode scancode;
    std::uint16_t code;
};
constexpr CodeKey CodeKeys[] = {
    {SDL_SCANCODE_RETURN, KeyEnter}, {SDL_SCANCODE_KP_ENTER, KeyEnter}, {SDL_SCANCODE_ESCAPE, KeyEsc},
    {SDL_SCANCODE_BACKSPACE, KeyBackspace}, {SDL_SCANCODE_TAB, 9},
};

std::uint32_t packed(TextColour c) { return 0xFF000000u | std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue; }

void show() {
    const auto& cells = text::memory();
    drawTextCells(cells.data(), textWindow.glyphs, packed, textWindow.pixels.data());
    const text::Cursor cursor = text::cursor();
    if (cursor.column < TextColumns && cursor.row < TextRows) {
        const std::uint8_t attribute = cells[std::size_t(cursor.row * TextColumns + cursor.column) * 2 + 1];
        const std::uint32_t colour = packed(vgaTextColour(attribute & 0x0F));
        for (int line = CursorFirstLine; line <= CursorLastLine; ++line) {
            std::uint32_t* at = &textWindow.pixels[std::size_t((cursor.row * GlyphHeight + line) * TextPixelWidth + cursor.column * GlyphWidth)];
            for (int x = 0; x < GlyphWidth; ++x) at[x] = colour;
        }
    }
    presentPixels(textWindow.pixels.data(), TextPixelWidth, TextPixelHeight);
}

// The DOS key of a key press, or 0 for one the dialog never gets (modifiers, Alt+Enter, which
// toggles fullscreen, and keys that arrive as typed text).
std::uint16_t keyOf(const SDL_KeyboardEvent& key) {
    if ((key.keysym.mod & KMOD_CTRL) && key.keysym.sym == SDLK_c) return KeyInterrupt;
    if (key.keysym.mod & KMOD_ALT) return 0;
    for (const CodeKey& k : CodeKeys) {
        if (k.scancode == key.keysym.scancode) return k.code;
    }
    for (const ExtendedKey& k : ExtendedKeys) {
        if (k.scancode == key.keysym.scancode) return std::uint16_t(KeyExtended + k.pcScanCode);
    }
    return 0;
}

// The code page 437 codes of typed text (UTF-8), in order.
void typedCodes(const char* text, std::vector<std::uint16_t>& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const int length = *p < 0x80 ? 1 : *p < 0xE0 ? 2 : *p < 0xF0 ? 3 : 4;
        char32_t u = length == 1 ? char32_t{*p} : static_cast<char32_t>(*p & (0x7F >> length));
        int i = 1;
        for (; i < length && (p[i] & 0xC0) == 0x80; ++i) u = u << 6 | static_cast<char32_t>(p[i] & 0x3F);
        p += i;
        if (i != length) continue; // a broken sequence is no character
        const int code = unicodeToCp437(u);
        if (code >= 0) out.push_back(std::uint16_t(code));
    }
}

// Every key but a modifier alone and the fullscreen keys (Alt+Enter, F11, which the window takes).
bool closesTheHold(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    if (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) return false;
    if (code == SDL_SCANCODE_F11) return false;
    return !((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT));
}

// At the program's end: the last lines stay in the window until a key, the close button or a
// signal, so that a program started from the menu does not vanish with its error unread.
void holdLastLines() {
    if (!textWindow.lineToHold || !textWindow.showingText || !presenterOpen()) return;
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    text::writeLine("Press any key to close.");
    show();
    while (!pendingSignal()) {
        if (presenterNeedsRedraw()) show();
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, SignalPollMs)) continue;
        if (handleWindowEvent(event)) return;
        if (event.type == SDL_KEYDOWN && !event.key.repeat && closesTheHold(event.key)) return;
    }
}

// The window becomes the text screen's: its font, and the hold at the program's end, registered
// after SDL's own end so that it runs first.
void useWindowForText() {
    const std::string font = findDataFile(FontName);
    if (!font.empty()) loadTextFont(font.c_str(), textWindow.glyphs);
    std::atexit(holdLastLines);
    textWindow.used = true;
}

// Without its font the window's text screen would be a blank blue box: the file and the folders
// it was looked for in are said on standard error and in a message box where the desktop can show
// one, and the text screen is the terminal's, whose input then ends at once: the start ends as a
// cancelled setup does.
bool fontMissing() {
    const std::string font = findDataFile(FontName);
    if (!font.empty() && loadTextFont(font.c_str(), textWindow.glyphs)) return false;
    std::string line = std::string("vartelio: the text screen's font ") + FontName + (font.empty() ? " is missing" : " cannot be read") +
                       "; looked for in";
    const char* joint = " ";
    for (const std::string& folder : dataFolders()) {
        line += joint + folder;
        joint = ", ";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    // Not every desktop can show one (SDL asks zenity or draws its own with Xlib); the line on
    // standard error is there either way.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "vartelio: a file is missing", line.c_str(), nullptr);
    return true;
}

} // namespace

bool openTextWindow() {
    text::setTextModeState();
    if (!textWindow.used) {
        if (fontMissing()) return false;
        // Opens the window as the show's mode set does, with every check of the display it makes.
        if (!setMode(ModeGraphics)) return false;
        useWindowForText();
    }
    if (!textWindow.open) {
        SDL_StartTextInput();
        SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
        textWindow.waiting.clear();
        textWindow.open = true;
    }
    textWindow.showingText = true;
    show();
    return true;
}

void closeTextWindow() {
    if (!textWindow.open) return;
    textWindow.open = false;
    SDL_StopTextInput();
}

bool textWindowOpen() { return textWindow.open; }

void clearTextWindow() {
    text::setTextModeState();
    if (textWindow.showingText) show();
}

void writeWindowLine(const char* line) {
    text::writeLine(line);
    if (!textWindow.showingText) return;
    textWindow.lineToHold = true;
    show();
}

TextScreenChoice& textScreenChoice() { return textWindow.choice; }

bool textModeInWindow() { return textWindow.used; }

bool keepWindowForText() {
    if (textWindow.used) return true;
    chooseTextScreen();
    if (textWindow.choice != TextScreenChoice::Window || findDataFile(FontName).empty()) return false;
    useWindowForText();
    return true;
}

void noteModeSet(std::uint8_t mode) {
    if (!textWindow.used) return;
    textWindow.showingText = mode == ModeText;
    textWindow.lineToHold = false;
    if (textWindow.showingText) {
        text::setTextModeState();
        show();
    }
}

std::uint16_t readWindowKey() {
    show();
    for (;;) {
        if (pendingSignal()) return KeyInterrupt;
        if (!textWindow.waiting.empty()) {
            const std::uint16_t key = textWindow.waiting.front();
            textWindow.waiting.erase(textWindow.waiting.begin());
            return key;
        }
        if (presenterNeedsRedraw()) show();
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, SignalPollMs)) continue;
        if (handleWindowEvent(event)) return KeyInterrupt; // the close button
        if (event.type == SDL_KEYDOWN) {
            if (const std::uint16_t key = keyOf(event.key)) textWindow.waiting.push_back(key);
        } else if (event.type == SDL_TEXTINPUT) {
            typedCodes(event.text.text, textWindow.waiting);
        }
    }
}

} // namespace platform::sdl
