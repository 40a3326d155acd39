// vartelio-capture: renders the show frame-exactly, with no window and no sound device, into PNG
// frames, a WAV of the music, a contact sheet of the scenes and, with ffmpeg, an MP4.
#include "tools/capture/capture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* Usage = R"(Usage: vartelio-capture [options] [MODULE]

Runs the show in virtual time on the headless platform and records it: no window, no sound
device and no MIDAS.CFG are needed. MODULE is the S3M module to play (default: vartelio.s3m in
the current folder).

Writes into the output folder:
  frames/NNNNNN.png   every output frame
  vartelio.wav        the music, 44.1 kHz 16-bit stereo, aligned with the frames to the sample
  contact-sheet.png   one frame of each scene, labelled with its scene and song clock
  vartelio.mp4        the frames with the music, when ffmpeg is installed

Options:
  -o, --output DIR    output folder (default: capture)
  -r, --rate RATE     output frames per second: a number, a fraction such as 30000/1001, or
                      "native" for the show's own 70.086 Hz, one frame per retrace (default: 60)
  -a, --aspect        4:3 frames as a monitor shows them (nearest-neighbour enlargement, then
                      linear to 4:3) instead of the plain 320x200 screen
  -s, --scale N       with --aspect, frames of 320N x 240N pixels (default: 3)
      --no-frames     no PNG frames     --no-audio   no WAV
      --no-sheet      no contact sheet  --no-mp4     no MP4
  -q, --quiet         no progress bar on standard error
  -h, --help          this text
)";

bool parseRate(const char* text, capture::FrameRate& rate) {
    if (std::strcmp(text, "native") == 0) {
        rate = capture::nativeRate();
        return true;
    }
    char* end = nullptr;
    const unsigned long long numerator = std::strtoull(text, &end, 10);
    unsigned long long denominator = 1;
    if (*end == '/') denominator = std::strtoull(end + 1, &end, 10);
    // Up to 1000 frames a second keeps the frame times exact in 64 bits for hours of show.
    if (*end != 0 || numerator == 0 || denominator == 0 || numerator > 1000 * denominator) return false;
    rate = {numerator, denominator};
    return true;
}

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "vartelio-capture: %s\nTry 'vartelio-capture --help'.\n", message.c_str());
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    capture::Options options;
    bool moduleGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "-h" || arg == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (arg == "-o" || arg == "--output") {
            options.outputDir = value();
        } else if (arg == "-r" || arg == "--rate") {
            const char* text = value();
            if (!parseRate(text, options.rate)) usageError(std::string("not a frame rate: ") + text);
        } else if (arg == "-a" || arg == "--aspect") {
            options.aspect = true;
        } else if (arg == "-s" || arg == "--scale") {
            const char* text = value();
            char* end = nullptr;
            const long scale = std::strtol(text, &end, 10);
            if (*end != 0 || scale < 1 || scale > 8) usageError(std::string("scale must be 1 to 8: ") + text);
            options.scale = int(scale);
        } else if (arg == "--no-frames") {
            options.frames = false;
        } else if (arg == "--no-audio") {
            options.audio = false;
        } else if (arg == "--no-sheet") {
            options.sheet = false;
        } else if (arg == "--no-mp4") {
            options.mp4 = false;
        } else if (arg == "-q" || arg == "--quiet") {
            options.progress = false;
        } else if (!arg.empty() && arg[0] == '-') {
            usageError("unknown option " + arg);
        } else if (!moduleGiven) {
            options.modulePath = arg;
            moduleGiven = true;
        } else {
            usageError("one module only");
        }
    }

    const capture::Result result = capture::runCapture(options);
    if (!result.error.empty()) std::fprintf(stderr, "vartelio-capture: %s\n", result.error.c_str());
    if (result.retraces)
        std::fprintf(stderr, "%llu frames at %.3f a second, %.3f s of show in %llu retraces, ended in scene %d at (%u, %u)\n",
                     static_cast<unsigned long long>(result.outputFrames),
                     double(options.rate.numerator) / double(options.rate.denominator), double(result.showNs) / 1e9,
                     static_cast<unsigned long long>(result.retraces), result.lastScene,
                     unsigned(result.endPosition), unsigned(result.endRow));
    if (!result.mp4Note.empty()) std::fprintf(stderr, "%s\n", result.mp4Note.c_str());
    return result.ok ? 0 : 1;
}
