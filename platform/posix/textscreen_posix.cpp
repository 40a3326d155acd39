// Windows twin: platform/windows/textscreen_windows.cpp.
// The text screen in the terminal the program was started from, in the way of a text-screen
// library: the dialog writes text memory, and this side only draws it (alternate screen, raw
// keys) and reads keys. The screen is drawn on the terminal the keys come from, whatever standard
// output is; keys typed before it opened are dropped. The terminal is given back as it was found
// on every way out: the normal close, exit() (atexit), and every signal whose default ends the
// program (restored from the handler, then re-raised). Ctrl+Z gives it back while the program is
// stopped; continued, the program takes it again and draws the whole screen.
#include "platform/terminal/key_decoder.h"
#include "platform/signals.h"
#include "platform/common/text_state.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/text_render.h"
#include "platform/textscreen.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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

// Signals whose default ends the program: the terminal is restored before they do. Crashes always
// (the handler found is chained to); the rest, the real-time signals among them, only when nobody
// else handles them.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int EndSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGXCPU,
                              SIGXFSZ, SIGVTALRM, SIGPROF, SIGPWR,  SIGSTKFLT, SIGIO,   SIGPIPE};
constexpr int MostHandled = int(std::size(CrashSignals) + std::size(EndSignals)) + 64;

// The terminal text screen, from openTextScreen to closeTextScreen. It sits at file scope because
// the signal handlers below must reach it; the fields they touch are marked "handlers", and those
// they write are sig_atomic_t. Everything else belongs to the main loop alone.
struct TerminalScreen {
    // Open between openTextScreen and closeTextScreen (handlers read it).
    volatile std::sig_atomic_t open = 0;
    // Standard input is a terminal, its settings as found (restored on close) and as the screen
    // takes them (handlers read them), and whether the raw ones are in force (handlers).
    bool inputIsTerminal = false;
    termios savedInput{};
    termios rawInput{};
    volatile std::sig_atomic_t inputRaw = 0;
    // The terminal that shows the screen (-1: none; handlers write to it), whether it was opened
    // here, and whether it shows the screen now (taken: alternate screen, no line wrap, cursor
    // hidden; handlers).
    int output = -1;
    bool outputOpened = false;
    volatile std::sig_atomic_t drawing = 0;
    // What the terminal shows, and how it takes colours.
    TerminalView view;
    TerminalColours colours = TerminalColours::Sixteen;
    // The terminal's size: smaller than 80x25 shows the request line instead of the screen.
    int columns = TextColumns;
    int rows = TextRows;
    bool sizeRequestShown = false;
    // SIGWINCH arrived, or the terminal was taken again, since the size was last read (handlers).
    volatile std::sig_atomic_t resized = 0;
    // Standard input has ended: every further key is Esc.
    bool inputEnded = false;
    // Bytes read but not yet decoded: they go to the decoder only as keys are asked for, so that a
    // long burst (a paste, a script) loses nothing.
    std::array<std::uint8_t, 256> unread{};
    std::size_t unreadAt = 0;
    std::size_t unreadCount = 0;
    KeyDecoder decoder;
    // closeTextScreen is registered with atexit (once for the run).
    bool atexitRegistered = false;
    // The signals handled while the screen is open, the handlers found when it opened (put back
    // when it closes, and before a re-raise), and which of them were replaced (handlers read them).
    int handled[MostHandled] = {};
    int handledCount = 0;
    struct sigaction previousActions[MostHandled] = {};
    bool replaced[MostHandled] = {};
    struct sigaction previousWinch {};
    struct sigaction previousStop {};
    struct sigaction previousContinue {};
};
TerminalScreen terminal;

void writeAll(const char* bytes, std::size_t count) {
    if (terminal.output < 0) return;
    while (count > 0) {
        const ssize_t n = ::write(terminal.output, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // the terminal went away: nothing more to show
        bytes += n;
        count -= std::size_t(n);
    }
}

// Only async-signal-safe calls: also run from the fatal-signal handler.
void restoreTerminalNow() {
    if (terminal.drawing) {
        writeAll(TerminalRestoreSequence, sizeof TerminalRestoreSequence - 1);
        terminal.drawing = 0;
    }
    if (terminal.inputRaw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal.savedInput);
        terminal.inputRaw = 0;
    }
}

// Takes the terminal again (also from a handler): raw keys, the screen shown, and a full redraw
// at the next key wait.
void takeTerminalNow() {
    if (!terminal.open) return;
    if (terminal.inputIsTerminal && !terminal.inputRaw && tcsetattr(STDIN_FILENO, TCSANOW, &terminal.rawInput) == 0) terminal.inputRaw = 1;
    if (terminal.output >= 0 && !terminal.drawing) {
        terminal.drawing = 1;
        writeAll(TerminalTakeSequence, sizeof TerminalTakeSequence - 1);
    }
    terminal.resized = 1;
}

extern "C" void onFatalSignal(int number) {
    restoreTerminalNow();
    for (int i = 0; i < terminal.handledCount; ++i) {
        if (terminal.handled[i] == number && terminal.replaced[i]) sigaction(number, &terminal.previousActions[i], nullptr);
    }
    // Delivered to the handler found (or the default action) once this one returns.
    raise(number);
}

// SIGTSTP, from Ctrl+Z or from outside: the terminal goes back to the shell and the program stops
// as it would have without a handler. It goes on here once continued, or at once where nothing
// could continue it (no shell with job control: the stop is not made).
extern "C" void onStop(int number) {
    const int savedErrno = errno;
    restoreTerminalNow();
    struct sigaction ownAction {};
    struct sigaction stopAction {};
    stopAction.sa_handler = SIG_DFL;
    sigemptyset(&stopAction.sa_mask);
    sigaction(number, &stopAction, &ownAction);
    sigset_t stopOnly;
    sigemptyset(&stopOnly);
    sigaddset(&stopOnly, number);
    sigprocmask(SIG_UNBLOCK, &stopOnly, nullptr);
    raise(number);
    sigaction(number, &ownAction, nullptr);
    takeTerminalNow();
    errno = savedErrno;
}

// Continued after any stop (SIGSTOP too, which gives no chance to give the terminal back first).
extern "C" void onContinue(int) {
    const int savedErrno = errno;
    takeTerminalNow();
    errno = savedErrno;
}

extern "C" void onResize(int) { terminal.resized = 1; }

void installHandlers() {
    terminal.handledCount = 0;
    for (const int number : CrashSignals) terminal.handled[terminal.handledCount++] = number;
    for (const int number : EndSignals) terminal.handled[terminal.handledCount++] = number;
    for (int number = SIGRTMIN; number <= SIGRTMAX && terminal.handledCount < MostHandled; ++number) terminal.handled[terminal.handledCount++] = number;
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int i = 0; i < terminal.handledCount; ++i) {
        const int number = terminal.handled[i];
        struct sigaction current {};
        sigaction(number, nullptr, &current);
        const bool crash = i < int(std::size(CrashSignals));
        terminal.replaced[i] = crash || (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL);
        if (!terminal.replaced[i]) continue;
        terminal.previousActions[i] = current;
        sigaction(number, &action, nullptr);
    }
    // No SA_RESTART: the key wait wakes up and redraws.
    struct sigaction other {};
    sigemptyset(&other.sa_mask);
    other.sa_flags = 0;
    other.sa_handler = onResize;
    sigaction(SIGWINCH, &other, &terminal.previousWinch);
    other.sa_handler = onStop;
    sigaction(SIGTSTP, &other, &terminal.previousStop);
    other.sa_handler = onContinue;
    sigaction(SIGCONT, &other, &terminal.previousContinue);
}

void removeHandlers() {
    for (int i = 0; i < terminal.handledCount; ++i) {
        if (terminal.replaced[i]) sigaction(terminal.handled[i], &terminal.previousActions[i], nullptr);
        terminal.replaced[i] = false;
    }
    terminal.handledCount = 0;
    sigaction(SIGWINCH, &terminal.previousWinch, nullptr);
    sigaction(SIGTSTP, &terminal.previousStop, nullptr);
    sigaction(SIGCONT, &terminal.previousContinue, nullptr);
}

// The terminal to draw on: the one the keys come from, whatever standard output is (standard
// output itself when it is that terminal); with keys from elsewhere, standard output when it is a
// terminal; else none.
void chooseScreenOutput() {
    terminal.output = -1;
    terminal.outputOpened = false;
    const bool outputIsTerminal = isatty(STDOUT_FILENO);
    if (!terminal.inputIsTerminal) {
        if (outputIsTerminal) terminal.output = STDOUT_FILENO;
        return;
    }
    struct stat in {}, out {};
    if (outputIsTerminal && fstat(STDIN_FILENO, &in) == 0 && fstat(STDOUT_FILENO, &out) == 0 && in.st_rdev == out.st_rdev) {
        terminal.output = STDOUT_FILENO;
        return;
    }
    const char* name = ttyname(STDIN_FILENO);
    terminal.output = open(name ? name : "/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal.output >= 0) {
        terminal.outputOpened = true;
    } else if (outputIsTerminal) {
        terminal.output = STDOUT_FILENO;
    }
}

void readTerminalSize() {
    winsize size{};
    if (ioctl(terminal.output, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        terminal.columns = size.ws_col;
        terminal.rows = size.ws_row;
    } else {
        terminal.columns = TextColumns;
        terminal.rows = TextRows;
    }
}

bool terminalLargeEnough() { return terminal.columns >= TextColumns && terminal.rows >= TextRows; }

TerminalColours coloursAnnounced() {
    const char* announced = std::getenv("COLORTERM");
    if (!announced) return TerminalColours::Sixteen;
    const std::string_view name(announced);
    return name == "truecolor" || name == "24bit" ? TerminalColours::TrueColour : TerminalColours::Sixteen;
}

void show() {
    if (!terminal.drawing) return;
    if (terminal.resized) {
        terminal.resized = 0;
        readTerminalSize();
        terminal.view.valid = false;
        terminal.sizeRequestShown = false;
    }
    std::string out;
    if (terminalLargeEnough()) {
        terminal.sizeRequestShown = false;
        renderText(text::memory().data(), text::cursor().column, text::cursor().row, terminal.colours, terminal.view, out);
    } else if (!terminal.sizeRequestShown) {
        renderSizeRequest(terminal.columns, terminal.rows, terminal.view, out);
        terminal.sizeRequestShown = true;
    }
    writeAll(out.data(), out.size());
}

void takeRawInput() {
    if (!terminal.inputIsTerminal) return;
    terminal.rawInput = terminal.savedInput;
    terminal.rawInput.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    terminal.rawInput.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    terminal.rawInput.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    terminal.rawInput.c_cflag |= CS8;
    terminal.rawInput.c_cc[VMIN] = 1;
    terminal.rawInput.c_cc[VTIME] = 0;
    // Keys typed ahead (a second Enter after the command) would answer a question unseen.
    tcflush(STDIN_FILENO, TCIFLUSH);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &terminal.rawInput) == 0) terminal.inputRaw = 1;
}

// The key that stops a program on this terminal (Ctrl+Z), which raw input hands over as a byte.
bool isSuspendKey(std::uint16_t key) {
    const cc_t suspend = terminal.savedInput.c_cc[VSUSP];
    return terminal.inputIsTerminal && (terminal.savedInput.c_lflag & ISIG) && suspend != _POSIX_VDISABLE && key == suspend;
}

// The next key from the bytes read so far.
bool nextKey(std::uint16_t& key) {
    return nextKeyOf(terminal.decoder, std::span(terminal.unread).first(terminal.unreadCount), terminal.unreadAt, key);
}

} // namespace

void tty::openTextScreen() {
    text::setTextModeState();
    if (terminal.open) {
        terminal.view.valid = false; // a mode set clears the screen: draw it whole
        return;
    }
    terminal.inputIsTerminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &terminal.savedInput) == 0;
    terminal.inputEnded = false;
    terminal.unreadAt = terminal.unreadCount = 0;
    terminal.decoder = {};
    terminal.view = TerminalView{};
    terminal.colours = coloursAnnounced();
    if (!terminal.atexitRegistered) {
        std::atexit(closeTextScreen);
        terminal.atexitRegistered = true;
    }
    chooseScreenOutput();
    setSignalCleanup(restoreTerminalNow);
    installHandlers();
    terminal.open = 1;
    takeRawInput();
    if (terminal.output >= 0) {
        terminal.drawing = 1;
        writeAll(TerminalTakeSequence, sizeof TerminalTakeSequence - 1);
        readTerminalSize();
        terminal.sizeRequestShown = false;
    }
}

void tty::closeTextScreen() {
    if (!terminal.open) return;
    restoreTerminalNow();
    removeHandlers();
    setSignalCleanup(nullptr);
    terminal.open = 0;
    if (terminal.outputOpened) close(terminal.output);
    terminal.output = -1;
    terminal.outputOpened = false;
}

bool tty::textScreenOpen() { return terminal.open != 0; }

std::uint16_t tty::readTextKey() {
    for (;;) {
        if (pendingSignal()) return KeyInterrupt;
        std::uint16_t key = 0;
        if (nextKey(key)) {
            if (isSuspendKey(key)) {
                raise(SIGTSTP);
                continue;
            }
            // Keys typed while the screen cannot be seen are not taken; Ctrl+C and Esc always are.
            if (key == KeyInterrupt || key == KeyEsc || !terminal.drawing || terminalLargeEnough()) return key;
            continue;
        }
        if (terminal.inputEnded) return KeyEsc;
        show();
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, keyDecoderPending(terminal.decoder) ? EscapeTimeoutMs : -1);
        if (ready < 0) {
            if (errno == EINTR) continue; // a signal: looked at above, or a resize to draw
            terminal.inputEnded = true;
            decodeKeyTimeout(terminal.decoder);
            continue;
        }
        if (ready == 0) {
            decodeKeyTimeout(terminal.decoder);
            continue;
        }
        const ssize_t n = ::read(STDIN_FILENO, terminal.unread.data(), terminal.unread.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            terminal.inputEnded = true;
            decodeKeyTimeout(terminal.decoder);
            continue;
        }
        terminal.unreadAt = 0;
        terminal.unreadCount = std::size_t(n);
    }
}

} // namespace platform
