// vartelio-capture: renders the show frame-exactly, with no window and no sound device, into PNG
// frames, a WAV of the music, a contact sheet of the scenes and, with ffmpeg, an MP4. Its last
// line on standard error says how the run ended when it did not simply end with the show.
#include "tools/capture/arguments.h"
#include "tools/capture/capture.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Parses the command line, runs one capture and turns its result into messages and an exit code.
// Help goes to standard output with code 0, and a refused command line ends with code 2 before
// anything is captured. Otherwise runCapture does the work, sayEnding reports on standard error,
// and exitCode gives the number from the same Result.
constexpr int ExitUsage = 2;

const char* signalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
    }
}

// A run that was refused or failed to write gets only its error, and an interrupted one a single
// line. The other endings share a summary, and the two song endings add a line that explains them.
void sayEnding(const capture::Options& options, const capture::Result& result) {
    using capture::Ending;
    const double seconds = double(result.showNs) / 1e9;
    switch (result.ending) {
    case Ending::NotStarted:
    case Ending::WriteFailed: std::fprintf(stderr, "vartelio-capture: %s\n", result.error.c_str()); return;
    case Ending::Interrupted:
        std::fprintf(stderr,
                     "vartelio-capture: interrupted by %s at frame %llu (%.3f s of show, scene %d at (%u, %u)): "
                     "the WAV and the frames before it are kept, no contact sheet or MP4\n",
                     signalName(result.signal), static_cast<unsigned long long>(result.outputFrames), seconds,
                     result.lastScene, unsigned(result.endPosition), unsigned(result.endRow));
        return;
    // These leave the switch for the summary below. Every Ending is listed and there is no
    // default, so a new one has to be placed here by hand.
    case Ending::ShowEnded:
    case Ending::MaxSeconds:
    case Ending::SongLooped:
    case Ending::SongStopped: break;
    }
    // A looped or stopped song is only "stopped" here, since its own line follows.
    const char* how = result.ending == Ending::ShowEnded    ? "the show ended"
                      : result.ending == Ending::MaxSeconds ? "stopped at --max-seconds"
                                                            : "stopped";
    std::fprintf(stderr, "%llu frames at %.3f a second, %.3f s of show in %llu retraces; %s in scene %d at (%u, %u)\n",
                 static_cast<unsigned long long>(result.outputFrames),
                 double(options.rate.numerator) / double(options.rate.denominator), seconds,
                 static_cast<unsigned long long>(result.retraces), how, result.lastScene,
                 unsigned(result.endPosition), unsigned(result.endRow));
    // Printed ahead of the song lines, so that the reason for an early end stays the last line.
    if (!result.mp4Note.empty()) std::fprintf(stderr, "%s\n", result.mp4Note.c_str());
    if (result.ending == Ending::SongLooped)
        std::fprintf(stderr,
                     "vartelio-capture: the song came round to (%u, %u) before the show's end; the output holds that "
                     "one pass of the song, %.3f s\n",
                     unsigned(result.cameRoundTo.position), unsigned(result.cameRoundTo.row), seconds);
    // LongestRowNs is 360,000,000,000, so the message says 360 s.
    if (result.ending == Ending::SongStopped)
        std::fprintf(stderr,
                     "vartelio-capture: the song stopped at (%u, %u) before the show's end: no row started in the "
                     "%.0f s of show after it, longer than any row lasts; the output runs to there\n",
                     unsigned(result.lastRow.position), unsigned(result.lastRow.row),
                     double(capture::LongestRowNs) / 1e9);
}

} // namespace

int main(int argc, char** argv) {
    // The program's own name, argv[0], is left out of what the parser sees.
    const capture::ParsedArguments parsed = capture::parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.what == capture::Parsed::Help) {
        std::fputs(capture::UsageText, stdout);
        return 0;
    }
    if (parsed.what == capture::Parsed::Refused) {
        std::fprintf(stderr, "vartelio-capture: %s\n", parsed.problem.c_str());
        return ExitUsage;
    }
    const capture::Result result = capture::runCapture(parsed.options);
    sayEnding(parsed.options, result);
    return capture::exitCode(result);
}
