// The headless console: lines are kept for tests to read and also written to standard error,
// where a test that runs an exit in a child process can match them.
#include "platform/console.h"
#include "platform/headless/controls.h"

#include <cstdio>
#include <string>

namespace platform {
namespace {

// Everything written since the last reset, a clear shown as "<clear>"; the console's only state,
// touched by the main loop alone.
std::string transcript;

} // namespace

void clearTextScreen() { transcript += "<clear>"; }

void writeConsoleLine(const char* text) {
    transcript += text;
    transcript += '\n';
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Notes are kept in the transcript marked as such, and not written out: a test's child process
// matches the lines alone.
void writeConsoleNote(const char* text) {
    transcript += "note: ";
    transcript += text;
    transcript += '\n';
}

void holdClosingLines() {}

namespace headless {

const std::string& consoleTranscript() { return transcript; }
void resetConsole() { transcript.clear(); }

} // namespace headless
} // namespace platform
