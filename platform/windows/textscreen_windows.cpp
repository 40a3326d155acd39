// POSIX twin: platform/posix/textscreen_posix.cpp.
// The text screen on a Windows console: text memory written cell for cell into a screen buffer of
// its own (the console's attributes are the VGA's), and keys from ReadConsoleInputW, which gives
// the PC's scan codes as they are. The console's virtual-terminal output is not used: wine's
// console draws the renderer's cursor moves wrongly, and older consoles have none. The screen is
// drawn on the console the keys come from, whatever standard output is; keys typed before it
// opened are dropped. The console's own screen and input mode are given back on every way out:
// the normal close, exit() (atexit), abort(), a crash (the unhandled-exception filter) and a
// forced end after a control event. With standard input a pipe or a file, its bytes are decoded as on Linux and its
// end counts as Esc.
#include "platform/common/text_state.h"
#include "platform/signals.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/textscreen.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>

namespace platform {
namespace {

// The console text screen, from openTextScreen to closeTextScreen. It sits at file scope because
// the crash filter, abort's handler and the forced end (on a control event's thread) must reach
// it; the fields they touch are marked "handlers" and are atomic. Everything else belongs to the
// main loop alone.
struct ConsoleScreen {
    std::atomic<bool> open{false};
    // Standard input, and whether it is a console (its mode as found, restored on close, and
    // whether ours is in force: handlers).
    HANDLE input = INVALID_HANDLE_VALUE;
    bool inputIsConsole = false;
    DWORD savedInputMode = 0;
    std::atomic<bool> inputTaken{false};
    // The console's screen as found (active again on close: handlers), and the 80x25 screen of
    // our own that shows text memory while the text screen is open, whether it is shown (handlers).
    HANDLE originalScreen = INVALID_HANDLE_VALUE;
    HANDLE textScreen = INVALID_HANDLE_VALUE;
    std::atomic<bool> drawing{false};
    // What the console shows, to write only after a change.
    std::array<std::uint8_t, TextBytes> shownCells{};
    bool shownValid = false;
    int shownCursor = -1; // row * 80 + column, -1: hidden
    // Standard input has ended: every further key is Esc.
    bool inputEnded = false;
    // Bytes read from a pipe or a file but not yet decoded, and their decoder.
    std::array<std::uint8_t, 256> unread{};
    std::size_t unreadAt = 0;
    std::size_t unreadCount = 0;
    KeyDecoder decoder;
    // Keys from console records not yet answered.
    std::array<std::uint16_t, 64> consoleKeys{};
    std::size_t consoleKeysAt = 0;
    std::size_t consoleKeysCount = 0;
    // closeTextScreen is registered with atexit (once for the run); the crash filter and abort
    // handler found when the screen opened (handlers chain to them).
    bool atexitRegistered = false;
    LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
    void (*previousAbort)(int) = SIG_DFL;
};
ConsoleScreen screen;

// How often a key wait looks at the control events' flag.
constexpr DWORD SignalLookMs = 50;

// Also run from the crash filter and the forced end: only console calls.
void restoreConsoleNow() {
    if (screen.drawing.exchange(false)) SetConsoleActiveScreenBuffer(screen.originalScreen);
    if (screen.inputTaken.exchange(false)) SetConsoleMode(screen.input, screen.savedInputMode);
}

LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
    restoreConsoleNow();
    return screen.previousFilter ? screen.previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

extern "C" void onAbort(int number) {
    restoreConsoleNow();
    std::signal(number, screen.previousAbort);
    std::raise(number);
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle && GetConsoleMode(handle, &mode);
}

// The screen is shown on the console the keys come from, whatever standard output is; with keys
// from elsewhere, on standard output's console; else nowhere. Text memory goes to a screen buffer
// of its own, 80x25 like the PC's, which the console shows instead of its own until the close.
void takeScreen() {
    if (!screen.inputIsConsole && !isConsole(GetStdHandle(STD_OUTPUT_HANDLE))) return;
    screen.originalScreen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (screen.originalScreen == INVALID_HANDLE_VALUE) return;
    screen.textScreen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen.textScreen == INVALID_HANDLE_VALUE) {
        CloseHandle(screen.originalScreen);
        screen.originalScreen = INVALID_HANDLE_VALUE;
        return;
    }
    // The window first, as the buffer may not be smaller than it, then the buffer, then the window
    // again where the buffer had to grow first.
    const SMALL_RECT window{0, 0, TextColumns - 1, TextRows - 1};
    SetConsoleWindowInfo(screen.textScreen, TRUE, &window);
    SetConsoleScreenBufferSize(screen.textScreen, COORD{TextColumns, TextRows});
    SetConsoleWindowInfo(screen.textScreen, TRUE, &window);
    if (SetConsoleActiveScreenBuffer(screen.textScreen)) screen.drawing = true;
    screen.shownValid = false;
    screen.shownCursor = -2;
}

void releaseScreen() {
    if (screen.textScreen != INVALID_HANDLE_VALUE) CloseHandle(screen.textScreen);
    if (screen.originalScreen != INVALID_HANDLE_VALUE) CloseHandle(screen.originalScreen);
    screen.textScreen = screen.originalScreen = INVALID_HANDLE_VALUE;
}

// Keys one by one, no echo, Ctrl+C as a key; typed-ahead keys dropped.
void takeInput() {
    if (!screen.inputIsConsole || !GetConsoleMode(screen.input, &screen.savedInputMode)) return;
    screen.inputTaken = true;
    SetConsoleMode(screen.input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    FlushConsoleInputBuffer(screen.input);
}

// Text memory as the console's cells: the attribute byte is the console's own attribute (the
// VGA's colours, its top bit a bright background, never blinking), the character its glyph.
void show() {
    if (!screen.drawing) return;
    const std::uint8_t* memory = text::memory().data();
    if (!screen.shownValid || !std::equal(screen.shownCells.begin(), screen.shownCells.end(), memory)) {
        CHAR_INFO cells[TextColumns * TextRows];
        for (int i = 0; i < TextColumns * TextRows; ++i) {
            const char32_t glyph = memory[i * 2] ? cp437ToUnicode(memory[i * 2]) : U' ';
            cells[i].Char.UnicodeChar = wchar_t(glyph);
            cells[i].Attributes = memory[i * 2 + 1];
        }
        SMALL_RECT area{0, 0, TextColumns - 1, TextRows - 1};
        WriteConsoleOutputW(screen.textScreen, cells, COORD{TextColumns, TextRows}, COORD{0, 0}, &area);
        std::copy(memory, memory + TextBytes, screen.shownCells.begin());
        screen.shownValid = true;
    }
    const text::Cursor at = text::cursor();
    const int cursor = at.column < TextColumns && at.row < TextRows ? at.row * TextColumns + at.column : -1;
    if (cursor != screen.shownCursor) {
        CONSOLE_CURSOR_INFO shape{25, cursor >= 0 ? TRUE : FALSE};
        if (cursor >= 0) SetConsoleCursorPosition(screen.textScreen, COORD{SHORT(at.column), SHORT(at.row)});
        SetConsoleCursorInfo(screen.textScreen, &shape);
        screen.shownCursor = cursor;
    }
}

void queueConsoleKey(std::uint16_t key) {
    if (screen.consoleKeysCount == screen.consoleKeys.size()) return;
    screen.consoleKeys[(screen.consoleKeysAt + screen.consoleKeysCount) % screen.consoleKeys.size()] = key;
    ++screen.consoleKeysCount;
}

// A key press as DOS reports it: a character as its code page 437 code (Ctrl+C as KeyInterrupt),
// any other key as 256 plus its scan code; modifier keys alone are no keys.
void takeKeyRecord(const KEY_EVENT_RECORD& key) {
    if (!key.bKeyDown) return;
    switch (key.wVirtualKeyCode) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
    case VK_LWIN: case VK_RWIN: return;
    default: break;
    }
    std::uint16_t code = 0;
    // Wine's console on a Unix terminal gives a lone Esc its key and no character.
    const wchar_t character = key.wVirtualKeyCode == VK_ESCAPE ? wchar_t(KeyEsc) : key.uChar.UnicodeChar;
    if (character == 3) {
        code = KeyInterrupt;
    } else if (character == '\r' || character == '\n') {
        code = KeyEnter;
    } else if (character == 8 || character == 0x7F) {
        code = KeyBackspace;
    } else if (character != 0 && character < 0x20) {
        code = std::uint16_t(character);
    } else if (character != 0) {
        const int mapped = unicodeToCp437(char32_t(character));
        if (mapped < 0) return;
        code = std::uint16_t(mapped);
    } else {
        code = std::uint16_t(KeyExtended + (key.wVirtualScanCode & 0xFF));
    }
    for (WORD i = 0; i < (key.wRepeatCount ? key.wRepeatCount : 1); ++i) queueConsoleKey(code);
}

// Waits up to `timeoutMs` for console records and takes them.
void readConsoleRecords(DWORD timeoutMs) {
    if (WaitForSingleObject(screen.input, timeoutMs) != WAIT_OBJECT_0) return;
    INPUT_RECORD records[32];
    DWORD count = 0;
    if (!ReadConsoleInputW(screen.input, records, DWORD(std::size(records)), &count)) {
        screen.inputEnded = true;
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType == KEY_EVENT) takeKeyRecord(records[i].Event.KeyEvent);
    }
}

// Bytes from a pipe or a file. A pipe is looked at until it holds bytes, so that a control event
// and the escape timeout are seen while it is quiet; its end (every writer gone) ends the input.
void readInputBytes(DWORD timeoutMs) {
    if (GetFileType(screen.input) == FILE_TYPE_PIPE) {
        const ULONGLONG start = GetTickCount64();
        for (;;) {
            DWORD available = 0;
            if (!PeekNamedPipe(screen.input, nullptr, 0, nullptr, &available, nullptr)) break; // ended: the read says so
            if (available > 0) break;
            if (pendingSignal() || GetTickCount64() - start >= timeoutMs) {
                if (!pendingSignal() && keyDecoderPending(screen.decoder)) decodeKeyTimeout(screen.decoder);
                return;
            }
            Sleep(5);
        }
    }
    DWORD n = 0;
    if (!ReadFile(screen.input, screen.unread.data(), DWORD(screen.unread.size()), &n, nullptr) || n == 0) {
        screen.inputEnded = true;
        decodeKeyTimeout(screen.decoder);
        return;
    }
    screen.unreadAt = 0;
    screen.unreadCount = n;
}

bool nextKey(std::uint16_t& key) {
    if (screen.consoleKeysCount > 0) {
        key = screen.consoleKeys[screen.consoleKeysAt];
        screen.consoleKeysAt = (screen.consoleKeysAt + 1) % screen.consoleKeys.size();
        --screen.consoleKeysCount;
        return true;
    }
    return nextKeyOf(screen.decoder, std::span(screen.unread).first(screen.unreadCount), screen.unreadAt, key);
}

} // namespace

void tty::openTextScreen() {
    text::setTextModeState();
    if (screen.open) {
        screen.shownValid = false; // a mode set clears the screen: draw it whole
        return;
    }
    screen.input = GetStdHandle(STD_INPUT_HANDLE);
    screen.inputIsConsole = isConsole(screen.input);
    screen.inputEnded = screen.input == INVALID_HANDLE_VALUE || screen.input == nullptr;
    screen.unreadAt = screen.unreadCount = 0;
    screen.consoleKeysAt = screen.consoleKeysCount = 0;
    screen.decoder = KeyDecoder{};
    if (!screen.atexitRegistered) {
        std::atexit(tty::closeTextScreen);
        screen.atexitRegistered = true;
    }
    setSignalCleanup(restoreConsoleNow);
    screen.previousFilter = SetUnhandledExceptionFilter(onCrash);
    screen.previousAbort = std::signal(SIGABRT, onAbort);
    screen.open = true;
    takeInput();
    takeScreen();
}

void tty::closeTextScreen() {
    if (!screen.open) return;
    restoreConsoleNow();
    releaseScreen();
    SetUnhandledExceptionFilter(screen.previousFilter);
    std::signal(SIGABRT, screen.previousAbort == SIG_ERR ? SIG_DFL : screen.previousAbort);
    setSignalCleanup(nullptr);
    screen.open = false;
}

bool tty::textScreenOpen() { return screen.open; }

std::uint16_t tty::readTextKey() {
    for (;;) {
        if (pendingSignal()) return KeyInterrupt;
        std::uint16_t key = 0;
        if (nextKey(key)) return key;
        if (screen.inputEnded) return KeyEsc;
        show();
        const DWORD wait = keyDecoderPending(screen.decoder) ? DWORD(EscapeTimeoutMs) : SignalLookMs;
        if (screen.inputIsConsole) readConsoleRecords(wait);
        else readInputBytes(wait);
    }
}

} // namespace platform
