// vartelio-flashes: runs the show in virtual time, as vartelio-capture records it, and measures
// its flashes by the WCAG 2.x rules: the most in any one second and each stretch over three.
#include "show/options.h"
#include "tools/flashes/show_run.h"

#include <cstdio>
#include <string_view>

namespace {

// Turns the command line into one ShowRun, hands it to analyseShow, and maps the outcome to text
// and an exit code. The report goes to standard output, while refusals and the note of an early
// end go to standard error, so the report can be redirected alone.
constexpr const char* Usage = R"(Usage: vartelio-flashes [--gentle] [--] [MODULE]

Runs the show in virtual time on the headless platform (no window, no sound device, no
MIDAS.CFG) and counts its flashes at every retrace by the WCAG 2.x rules: general flashes (a pair
of opposing changes of 10% of full luminance, the darker below 0.80) and red flashes, over at least
a quarter of the screen, in every sliding second. Prints the most in one second and each stretch
of the show with more than three, with its time, scene and song time. MODULE defaults to
vartelio.s3m in the current folder.

  --gentle    the gentle show, as vartelio --gentle plays it
  -h, --help  this text

Exit codes: 0 no second has more than three flashes; 1 some have; 2 a wrong command line or a
module that cannot be played (a folder, a FIFO or a device is refused before any read); 3 the song
never reaches the show's end, and the run ended where vartelio-capture ends it (the song come
round to its start, or no row started for 6 minutes): what it measured up to there is printed.
)";

} // namespace

int main(int argc, char** argv) {
    flashes::ShowRun run;
    bool moduleGiven = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Arguments are taken left to right, so help is printed only if nothing before it was
        // refused.
        if (!optionsEnded && (argument == "-h" || argument == "--help")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (!optionsEnded && argument == "--gentle") {
            run.gentle = true;
        } else if (!optionsEnded && argument == "--") {
            // From here on even a name with a leading dash is a module: `-- --gentle` plays a file
            // called --gentle.
            optionsEnded = true;
        } else if ((optionsEnded || !argument.starts_with('-')) && !moduleGiven && !argument.empty()) {
            // One non-empty name is accepted; a second name, an empty one or an unknown option
            // falls through to the refusal below.
            run.modulePath = argv[i];
            moduleGiven = true;
        } else {
            std::fprintf(stderr, "vartelio-flashes: unexpected argument %s (see --help)\n",
                         show::printableArgument(argument).c_str());
            return 2;
        }
    }
    flashes::Report report;
    std::string error;
    flashes::RunEnd end = flashes::RunEnd::ShowEnded;
    // On false, `error` holds the reason and the report was never filled, so nothing is printed
    // from it.
    if (!flashes::analyseShow(run, report, error, &end)) {
        std::fprintf(stderr, "vartelio-flashes: %s\n", show::printableArgument(error).c_str());
        return 2;
    }
    std::fputs(flashes::describe(report).c_str(), stdout);
    // Tested before the flash count, so a run cut short returns 3 even when it found stretches
    // over the limit.
    if (end != flashes::RunEnd::ShowEnded) {
        std::fprintf(stderr, "vartelio-flashes: %s before the show's end; measured up to there\n",
                     end == flashes::RunEnd::SongCameRound ? "the song came round to its start"
                     : end == flashes::RunEnd::SongStopped ? "no row started for 6 minutes"
                                                           : "an hour went by");
        return 3;
    }
    return report.over.empty() ? 0 : 1;
}
