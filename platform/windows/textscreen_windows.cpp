// The text screen on a Windows console: the same ANSI renderer as on a Linux terminal, through the
// console's virtual-terminal output in code page 65001, and keys from ReadConsoleInputW, which
// gives the PC's scan codes as they are. The screen is drawn on the console the keys come from
// (CONOUT$, whatever standard output is); keys typed before it opened are dropped. The console's
// modes and code page are given back as they were found on every way out: the normal close,
// exit() (atexit), abort(), a crash (the unhandled-exception filter) and a forced end after a
// control event. With standard input a pipe or a file, its bytes are decoded as on Linux and its
// end counts as Esc.
#include "platform/common/text_state.h"
#include "platform/signals.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/text_render.h"
#include "platform/textscreen.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

namespace platform {
namespace {

std::atomic<bool> screenOpen{false};
// Standard input, and whether it is a console (its mode as found, restored on close).
HANDLE input = INVALID_HANDLE_VALUE;
bool inputIsConsole = false;
DWORD savedInputMode = 0;
// The console that shows the screen (none: INVALID_HANDLE_VALUE), whether it was opened here,
// its mode and code page as found, and whether it shows the screen now.
HANDLE screenOutput = INVALID_HANDLE_VALUE;
bool screenOutputOpened = false;
DWORD savedOutputMode = 0;
UINT savedCodePage = 0;
std::atomic<bool> drawing{false};
std::atomic<bool> consoleTaken{false};
TerminalView view;
TerminalColours colours = TerminalColours::Sixteen;
int consoleColumns = TextColumns;
int consoleRows = TextRows;
bool sizeRequestShown = false;
bool resized = false;
// Standard input has ended: every further key is Esc.
bool inputEnded = false;
// Bytes read from a pipe or a file but not yet decoded.
std::array<std::uint8_t, 256> unread{};
std::size_t unreadAt = 0;
std::size_t unreadCount = 0;
// Keys from console records not yet answered.
std::array<std::uint16_t, 64> consoleKeys{};
std::size_t consoleKeysAt = 0;
std::size_t consoleKeysCount = 0;
bool atexitRegistered = false;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
void (*previousAbort)(int) = SIG_DFL;
// How often a key wait looks at the control events' flag.
constexpr DWORD SignalLookMs = 50;

void writeAll(const char* bytes, std::size_t count) {
    if (screenOutput == INVALID_HANDLE_VALUE) return;
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(screenOutput, bytes, DWORD(count), &written, nullptr) || written == 0) return;
        bytes += written;
        count -= written;
    }
}

// Also run from the crash filter and the forced end: only console calls.
void restoreConsoleNow() {
    if (drawing.exchange(false)) writeAll(TerminalRestoreSequence, sizeof TerminalRestoreSequence - 1);
    if (consoleTaken.exchange(false)) {
        if (inputIsConsole) SetConsoleMode(input, savedInputMode);
        if (screenOutput != INVALID_HANDLE_VALUE) SetConsoleMode(screenOutput, savedOutputMode);
        if (savedCodePage) SetConsoleOutputCP(savedCodePage);
    }
}

LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
    restoreConsoleNow();
    return previousFilter ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

extern "C" void onAbort(int number) {
    restoreConsoleNow();
    std::signal(number, previousAbort);
    std::raise(number);
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle && GetConsoleMode(handle, &mode);
}

// The console to draw on: the one the keys come from, whatever standard output is; with keys from
// elsewhere, standard output when it is a console; else none.
void chooseScreenOutput() {
    screenOutput = INVALID_HANDLE_VALUE;
    screenOutputOpened = false;
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (inputIsConsole) {
        screenOutput = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
        if (screenOutput != INVALID_HANDLE_VALUE) {
            screenOutputOpened = true;
            return;
        }
    }
    if (isConsole(output)) screenOutput = output;
}

// Virtual-terminal output in UTF-8: what the renderer writes.
void takeConsole() {
    if (screenOutput != INVALID_HANDLE_VALUE) {
        GetConsoleMode(screenOutput, &savedOutputMode);
        savedCodePage = GetConsoleOutputCP();
    }
    if (inputIsConsole) GetConsoleMode(input, &savedInputMode);
    consoleTaken = true;
    if (screenOutput != INVALID_HANDLE_VALUE) {
        SetConsoleMode(screenOutput, savedOutputMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        SetConsoleOutputCP(CP_UTF8);
    }
    if (inputIsConsole) {
        // Keys one by one, no echo, Ctrl+C as a key; size changes as events.
        SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
        FlushConsoleInputBuffer(input);
    }
}

void readConsoleSize() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screenOutput != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screenOutput, &info)) {
        consoleColumns = info.srWindow.Right - info.srWindow.Left + 1;
        consoleRows = info.srWindow.Bottom - info.srWindow.Top + 1;
    } else {
        consoleColumns = TextColumns;
        consoleRows = TextRows;
    }
}

bool consoleLargeEnough() { return consoleColumns >= TextColumns && consoleRows >= TextRows; }

TerminalColours coloursAnnounced() {
    const char* announced = std::getenv("COLORTERM");
    if (!announced) return TerminalColours::Sixteen;
    const std::string_view name(announced);
    return name == "truecolor" || name == "24bit" ? TerminalColours::TrueColour : TerminalColours::Sixteen;
}

void show() {
    if (!drawing) return;
    if (resized) {
        resized = false;
        readConsoleSize();
        view.valid = false;
        sizeRequestShown = false;
    }
    std::string out;
    if (consoleLargeEnough()) {
        sizeRequestShown = false;
        renderText(text::memory().data(), text::cursor().column, text::cursor().row, colours, view, out);
    } else if (!sizeRequestShown) {
        renderSizeRequest(consoleColumns, consoleRows, view, out);
        sizeRequestShown = true;
    }
    writeAll(out.data(), out.size());
}

void queueConsoleKey(std::uint16_t key) {
    if (consoleKeysCount == consoleKeys.size()) return;
    consoleKeys[(consoleKeysAt + consoleKeysCount) % consoleKeys.size()] = key;
    ++consoleKeysCount;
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
    const wchar_t character = key.uChar.UnicodeChar;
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
    if (WaitForSingleObject(input, timeoutMs) != WAIT_OBJECT_0) return;
    INPUT_RECORD records[32];
    DWORD count = 0;
    if (!ReadConsoleInputW(input, records, DWORD(std::size(records)), &count)) {
        inputEnded = true;
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType == KEY_EVENT) takeKeyRecord(records[i].Event.KeyEvent);
        else if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
    }
}

// Bytes from a pipe or a file. A pipe is looked at until it holds bytes, so that a control event
// and the escape timeout are seen while it is quiet; its end (every writer gone) ends the input.
void readInputBytes(DWORD timeoutMs) {
    if (GetFileType(input) == FILE_TYPE_PIPE) {
        const ULONGLONG start = GetTickCount64();
        for (;;) {
            DWORD available = 0;
            if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) break; // ended: the read says so
            if (available > 0) break;
            if (pendingSignal() || GetTickCount64() - start >= timeoutMs) {
                if (!pendingSignal() && keyDecoderPending()) decodeKeyTimeout();
                return;
            }
            Sleep(5);
        }
    }
    DWORD n = 0;
    if (!ReadFile(input, unread.data(), DWORD(unread.size()), &n, nullptr) || n == 0) {
        inputEnded = true;
        decodeKeyTimeout();
        return;
    }
    unreadAt = 0;
    unreadCount = n;
}

bool nextKey(std::uint16_t& key) {
    if (consoleKeysCount > 0) {
        key = consoleKeys[consoleKeysAt];
        consoleKeysAt = (consoleKeysAt + 1) % consoleKeys.size();
        --consoleKeysCount;
        return true;
    }
    for (;;) {
        if (takeDecodedKey(key)) return true;
        if (unreadAt == unreadCount) return false;
        decodeKeyByte(unread[unreadAt++]);
    }
}

} // namespace

void openTextScreen() {
    text::setTextModeState();
    if (screenOpen) {
        view.valid = false; // a mode set clears the screen: draw it whole
        return;
    }
    input = GetStdHandle(STD_INPUT_HANDLE);
    inputIsConsole = isConsole(input);
    inputEnded = input == INVALID_HANDLE_VALUE || input == nullptr;
    unreadAt = unreadCount = 0;
    consoleKeysAt = consoleKeysCount = 0;
    resetKeyDecoder();
    view = TerminalView{};
    colours = coloursAnnounced();
    if (!atexitRegistered) {
        std::atexit(closeTextScreen);
        atexitRegistered = true;
    }
    chooseScreenOutput();
    setSignalCleanup(restoreConsoleNow);
    previousFilter = SetUnhandledExceptionFilter(onCrash);
    previousAbort = std::signal(SIGABRT, onAbort);
    screenOpen = true;
    takeConsole();
    if (screenOutput != INVALID_HANDLE_VALUE) {
        drawing = true;
        writeAll(TerminalTakeSequence, sizeof TerminalTakeSequence - 1);
        readConsoleSize();
        sizeRequestShown = false;
    }
}

void closeTextScreen() {
    if (!screenOpen) return;
    restoreConsoleNow();
    SetUnhandledExceptionFilter(previousFilter);
    std::signal(SIGABRT, previousAbort == SIG_ERR ? SIG_DFL : previousAbort);
    setSignalCleanup(nullptr);
    screenOpen = false;
    if (screenOutputOpened) CloseHandle(screenOutput);
    screenOutput = INVALID_HANDLE_VALUE;
    screenOutputOpened = false;
}

bool textScreenOpen() { return screenOpen; }

std::uint16_t readTextKey() {
    for (;;) {
        if (pendingSignal()) return KeyInterrupt;
        std::uint16_t key = 0;
        if (nextKey(key)) {
            // Keys typed while the screen cannot be seen are not taken; Ctrl+C and Esc always are.
            if (key == KeyInterrupt || key == KeyEsc || !drawing || consoleLargeEnough()) return key;
            continue;
        }
        if (inputEnded) return KeyEsc;
        show();
        const DWORD wait = keyDecoderPending() ? DWORD(EscapeTimeoutMs) : SignalLookMs;
        if (inputIsConsole) readConsoleRecords(wait);
        else readInputBytes(wait);
    }
}

} // namespace platform
