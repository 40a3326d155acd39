// The program's command line: one table of the options, walked by one parser, which also makes the
// --help text from it. No options at all leaves the show exactly as started from the DOS prompt.
#pragma once

#include <string>
#include <vector>
#include <string_view>

namespace show {

// What the options ask of the run.
struct ProgramOptions {
    bool fullscreen = false; // the window starts in desktop fullscreen
    bool setupAgain = false; // the setup dialog runs although MIDAS.CFG exists
    bool gentle = false;     // the gentle show: flashes softened and thinned
    bool noWarning = false;  // no flash notice before the show
    bool originalKeys = false; // keys other than Esc are ignored, as in the original
    std::string start;         // the moment the show starts at (a WHEN, checked by the parser), or ""
};

// The parser's answer: run with `options`, or end at once with `exitCode` after writing `out` to
// standard output and `err` to standard error.
struct CommandLine {
    ProgramOptions options;
    bool run = true;
    int exitCode = 0;
    std::string out;
    std::string err;
};

// An unknown option or any argument: one line naming it and --help, exit code 2.
inline constexpr int ExitUsage = 2;

CommandLine parseCommandLine(int argc, const char* const* argv);

// The rows the documents are made from, in the order --help gives them: an option's forms (the
// short one first) or a key's words (one string), and what it does, as --help says it.
struct DocRow {
    std::vector<std::string> names;
    std::string text;
};
std::vector<DocRow> optionRows();
std::vector<DocRow> showKeyRows();  // the keys of the show
std::vector<DocRow> setupKeyRows(); // the keys of the sound setup dialog
// An argument as a line may show it: control characters (C0, DEL and the UTF-8 C1 ones) as \xHH,
// a backslash as \\, so that a wrong argument cannot set the terminal's title or clear it.
std::string printableArgument(std::string_view word);

} // namespace show
