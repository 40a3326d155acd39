// The text screen in the terminal the program was started from, in the way of a text-screen
// library: the dialog writes text memory, and this side only draws it (alternate screen, raw
// keys) and reads keys. The terminal is given back as it was found on every way out: the normal
// close, exit() (atexit), and a fatal signal (restored from the handler, then re-raised).
#include "platform/terminal/key_decoder.h"
#include "platform/signals.h"
#include "platform/common/text_state.h"
#include "platform/terminal/text_render.h"
#include "platform/textscreen.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {
namespace {

// The text screen is open (between openTextScreen and closeTextScreen).
volatile std::sig_atomic_t screenOpen = 0;
// Standard input is a terminal, and its settings as found (restored on close).
bool inputIsTerminal = false;
termios savedInput{};
volatile std::sig_atomic_t inputRaw = 0;
// Standard output is a terminal that shows the screen.
volatile std::sig_atomic_t drawing = 0;
// What the terminal shows, and how it takes colours.
TerminalView view;
TerminalColours colours = TerminalColours::Sixteen;
// The terminal's size: smaller than 80x25 shows the request line instead of the screen.
int terminalColumns = TextColumns;
int terminalRows = TextRows;
bool sizeRequestShown = false;
// SIGWINCH arrived since the size was last read.
volatile std::sig_atomic_t resized = 0;
// Standard input has ended: every further key is Esc.
bool inputEnded = false;
// Bytes read but not yet decoded: they go to the decoder only as keys are asked for, so that a
// long burst (a paste, a script) loses nothing.
std::array<std::uint8_t, 256> unread{};
std::size_t unreadAt = 0;
std::size_t unreadCount = 0;
// closeTextScreen is registered with atexit.
bool atexitRegistered = false;

// Signals whose default ends the program: the terminal is restored before they do. Crashes always
// (the handler found is chained to); the rest only when nobody else handles them.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int HandledSignalCount = std::size(CrashSignals) + std::size(EndSignals);
// The handlers found when the screen opened, put back when it closes (and before a re-raise).
struct sigaction previousActions[HandledSignalCount] = {};
bool replaced[HandledSignalCount] = {};
struct sigaction previousWinch {};

int handledSignal(int index) {
    constexpr int crashes = int(std::size(CrashSignals));
    return index < crashes ? CrashSignals[index] : EndSignals[index - crashes];
}

void writeAll(const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // the terminal went away: nothing more to show
        bytes += n;
        count -= std::size_t(n);
    }
}

// Only async-signal-safe calls: also run from the fatal-signal handler.
void restoreTerminalNow() {
    if (drawing) {
        writeAll(TerminalRestoreSequence, sizeof TerminalRestoreSequence - 1);
        drawing = 0;
    }
    if (inputRaw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedInput);
        inputRaw = 0;
    }
}

extern "C" void onFatalSignal(int number) {
    restoreTerminalNow();
    for (int i = 0; i < HandledSignalCount; ++i) {
        if (handledSignal(i) == number && replaced[i]) sigaction(number, &previousActions[i], nullptr);
    }
    // Delivered to the handler found (or the default action) once this one returns.
    raise(number);
}

extern "C" void onResize(int) { resized = 1; }

void installHandlers() {
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int i = 0; i < HandledSignalCount; ++i) {
        const int number = handledSignal(i);
        struct sigaction current {};
        sigaction(number, nullptr, &current);
        const bool crash = i < int(std::size(CrashSignals));
        replaced[i] = crash || current.sa_handler == SIG_DFL;
        if (!replaced[i]) continue;
        previousActions[i] = current;
        sigaction(number, &action, nullptr);
    }
    struct sigaction winch {};
    winch.sa_handler = onResize;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = 0; // no SA_RESTART: the key wait wakes up and redraws
    sigaction(SIGWINCH, &winch, &previousWinch);
}

void removeHandlers() {
    for (int i = 0; i < HandledSignalCount; ++i) {
        if (replaced[i]) sigaction(handledSignal(i), &previousActions[i], nullptr);
        replaced[i] = false;
    }
    sigaction(SIGWINCH, &previousWinch, nullptr);
}

void readTerminalSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        terminalColumns = size.ws_col;
        terminalRows = size.ws_row;
    } else {
        terminalColumns = TextColumns;
        terminalRows = TextRows;
    }
}

bool terminalLargeEnough() { return terminalColumns >= TextColumns && terminalRows >= TextRows; }

TerminalColours coloursAnnounced() {
    const char* announced = std::getenv("COLORTERM");
    if (!announced) return TerminalColours::Sixteen;
    const std::string_view name(announced);
    return name == "truecolor" || name == "24bit" ? TerminalColours::TrueColour : TerminalColours::Sixteen;
}

void show() {
    if (!drawing) return;
    if (resized) {
        resized = 0;
        readTerminalSize();
        view.valid = false;
        sizeRequestShown = false;
    }
    std::string out;
    if (terminalLargeEnough()) {
        sizeRequestShown = false;
        renderText(text::memory().data(), text::cursor().column, text::cursor().row, colours, view, out);
    } else if (!sizeRequestShown) {
        renderSizeRequest(terminalColumns, terminalRows, view, out);
        sizeRequestShown = true;
    }
    writeAll(out.data(), out.size());
}

void takeRawInput() {
    if (!inputIsTerminal) return;
    termios raw = savedInput;
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) inputRaw = 1;
}

// The next key from the bytes read so far.
bool nextKey(std::uint16_t& key) {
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
    inputIsTerminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedInput) == 0;
    inputEnded = false;
    unreadAt = unreadCount = 0;
    resetKeyDecoder();
    view = TerminalView{};
    colours = coloursAnnounced();
    if (!atexitRegistered) {
        std::atexit(closeTextScreen);
        atexitRegistered = true;
    }
    installHandlers();
    screenOpen = 1;
    takeRawInput();
    if (isatty(STDOUT_FILENO)) {
        drawing = 1;
        writeAll(TerminalTakeSequence, sizeof TerminalTakeSequence - 1);
        readTerminalSize();
        sizeRequestShown = false;
    }
}

void closeTextScreen() {
    if (!screenOpen) return;
    restoreTerminalNow();
    removeHandlers();
    screenOpen = 0;
}

bool textScreenOpen() { return screenOpen != 0; }

std::uint16_t readTextKey() {
    for (;;) {
        if (pendingSignal()) return KeyInterrupt;
        std::uint16_t key = 0;
        if (nextKey(key)) {
            // Keys typed while the screen cannot be seen are not taken; Ctrl+C always is.
            if (key == KeyInterrupt || !drawing || terminalLargeEnough()) return key;
            continue;
        }
        if (inputEnded) return KeyEsc;
        show();
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, keyDecoderPending() ? EscapeTimeoutMs : -1);
        if (ready < 0) {
            if (errno == EINTR) continue; // a signal: looked at above, or a resize to draw
            inputEnded = true;
            decodeKeyTimeout();
            continue;
        }
        if (ready == 0) {
            decodeKeyTimeout();
            continue;
        }
        const ssize_t n = ::read(STDIN_FILENO, unread.data(), unread.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            inputEnded = true;
            decodeKeyTimeout();
            continue;
        }
        unreadAt = 0;
        unreadCount = std::size_t(n);
    }
}

} // namespace platform
