// Options in any order, long ones also as --name=value, "--" before a module whose name starts
// with "-". Every refusal is one line naming the argument.
#include "tools/capture/arguments.h"

#include <cctype>
#include <cstdint>
#include <numeric>
#include <optional>

namespace capture {

const char* const UsageText = R"(Usage: vartelio-capture [options] [--] [MODULE]

Runs the show in virtual time on the headless platform and records it: no window, no sound
device and no MIDAS.CFG are needed. MODULE is the S3M module to play (default: vartelio.s3m in
the current folder).

Writes into the output folder:
  frames/NNNNNN.png   every output frame
  vartelio.wav        the music, 44.1 kHz 16-bit stereo, aligned with the frames to the sample
  contact-sheet.png   one frame of each scene, labelled with its scene and song clock
  vartelio.mp4        the frames with the music, made by ffmpeg

The capture ends with the show, or where the song comes round to its start without having ended
the show (then the output holds that one pass of the song), or at --max-seconds. A folder that
holds an earlier capture is refused unless --replace is given.

Options:
  -o, --output DIR    output folder (default: capture)
  -r, --rate RATE     output frames per second, 1 to 1000: a number such as 60 or 29.97, a
                      fraction such as 30000/1001 (terms up to 1000000), or "native" for the
                      show's own 70.086 Hz, one frame per retrace (default: 60)
  -a, --aspect        4:3 frames as a monitor shows them (nearest-neighbour enlargement, then
                      linear to 4:3) instead of the plain 320x200 screen
  -s, --scale N       with --aspect, frames of 320N x 240N pixels, N from 1 to 8 (default: 3)
      --max-seconds S at most the first S seconds of the show (S above 0, decimals allowed)
      --from WHEN     begin at WHEN: seconds 83.5, m:ss 1:23.5, a song time 12:32, scene:N
      --to WHEN       end before WHEN, in the same words
      --replace       clear an earlier capture in the output folder first
      --gentle        the gentle show: its flashes softened and thinned, as vartelio --gentle
      --no-frames     no PNG frames     --no-audio   no WAV
      --no-sheet      no contact sheet  --no-mp4     no MP4
  -q, --quiet         no progress bar on standard error
  -h, --help          this text

Exit codes: 0 done, everything asked for written; 1 not done (the line says why: the module,
the folder, a failed write); 2 a wrong command line; 3 the song came round to its start before
the show's end; 4 the MP4 was asked for and not made; 130 and 143 interrupted by SIGINT and
SIGTERM (the WAV and the frames up to there are kept, valid).
)";

namespace {

// Holds for the terms after reduction: 2000000/2000 becomes 1000/1 and passes.
constexpr std::uint64_t MaxRateTerm = 1'000'000;
constexpr std::uint64_t MaxRate = 1000;
// In nanoseconds this is 10^16, which leaves ample room in 64 bits.
constexpr std::uint64_t MaxSeconds = 10'000'000;

// Digits only, at most 12 of them.
std::optional<std::uint64_t> wholeNumber(const std::string& text) {
    // Twelve digits keep the value below 10^12, so the loop cannot overflow; leading zeros count
    // towards the twelve. Refusing empty text is also what makes ".5" and "/5" fail in the
    // callers.
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        // The cast matters: isdigit is undefined for a negative char, which a byte above 127 can
        // be.
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

// "12" or "12.345" as a fraction over a power of ten, up to `places` decimals.
std::optional<FrameRate> decimal(const std::string& text, std::size_t places) {
    // "29.97" splits into 29 and 97 with scale 100 and gives 2997/100. The fraction is not reduced
    // here: "1.50" stays 150/100.
    const std::size_t point = text.find('.');
    if (point == std::string::npos) {
        const auto whole = wholeNumber(text);
        if (!whole) return std::nullopt;
        return FrameRate{*whole, 1};
    }
    const std::string fraction = text.substr(point + 1);
    // "5." is refused here; a second point, as in "1.2.3", stays in the fraction and fails as a
    // non-digit.
    if (fraction.empty() || fraction.size() > places) return std::nullopt;
    const auto whole = wholeNumber(text.substr(0, point));
    const auto part = wholeNumber(fraction);
    if (!whole || !part) return std::nullopt;
    std::uint64_t scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    // Twelve digits before the point and nine after them would not fit: too large for any use.
    if (*whole > (UINT64_MAX - *part) / scale) return std::nullopt;
    return FrameRate{*whole * scale + *part, scale};
}

// --max-seconds: above 0, at most MaxSeconds, to the nanosecond.
std::optional<std::uint64_t> parseSeconds(const std::string& text) {
    const auto value = decimal(text, 9);
    // Comparing by multiplication avoids rounding. The denominator is at most 10^9, so the product
    // is at most 10^16.
    if (!value || value->numerator == 0 || value->numerator > MaxSeconds * value->denominator) return std::nullopt;
    // The denominator is a power of ten up to 10^9, so the division leaves no remainder: "1.5" is
    // 15/10, and 15 * 100000000 gives 1500000000 ns.
    return value->numerator * (1'000'000'000ull / value->denominator);
}

std::optional<int> parseScale(const std::string& text) {
    const auto value = wholeNumber(text);
    if (!value || *value < 1 || *value > 8) return std::nullopt;
    return int(*value);
}

} // namespace

// Writes to rate only when it returns true, so a refused text leaves the caller's value as it was.
// "native" returns before the limits below are applied.
bool parseRate(const std::string& text, FrameRate& rate) {
    if (text == "native") {
        rate = nativeRate();
        return true;
    }
    std::optional<FrameRate> value;
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) {
        value = decimal(text, 6);
    } else {
        // Both terms must be whole numbers: "30000/1.001" fails, and so does a second slash, which
        // ends up in the denominator's text.
        const auto numerator = wholeNumber(text.substr(0, slash));
        const auto denominator = wholeNumber(text.substr(slash + 1));
        if (numerator && denominator) value = FrameRate{*numerator, *denominator};
    }
    // Has to come before the reduction: for 0/0 the common divisor is 0 and the divisions below
    // would divide by zero.
    if (!value || value->numerator == 0 || value->denominator == 0) return false;
    const std::uint64_t common = std::gcd(value->numerator, value->denominator);
    value->numerator /= common;
    value->denominator /= common;
    // Tested on the reduced terms: 29.970000 shrinks to 2997/100 and passes, while 29.970001 stays
    // 29970001/1000000 and is refused.
    if (value->numerator > MaxRateTerm || value->denominator > MaxRateTerm) return false;
    // The range 1 to 1000, both ends included, tested without dividing: 1/2 fails the first half,
    // 1001/1 the second.
    if (value->numerator < value->denominator || value->numerator > MaxRate * value->denominator) return false;
    rate = *value;
    return true;
}

// A value option given twice keeps its last value, while a second module is refused. Help returns
// at once, so mistakes after it go unseen but one before it is still refused.
ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
    ParsedArguments parsed;
    Options& options = parsed.options;
    auto refuse = [&](std::string problem) {
        parsed.what = Parsed::Refused;
        parsed.problem = std::move(problem);
        return parsed;
    };
    bool moduleGiven = false;
    // Remembered apart from the value, so that "--scale 3" without --aspect is refused even though
    // 3 is the default.
    bool scaleGiven = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string arg = arguments[i];
        // A lone "-" counts as a module name. After "--" every word does, even a second "--".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (arg.empty()) return refuse("the module's name is empty");
            if (moduleGiven) return refuse("one module only, not both " + options.modulePath + " and " + arg);
            options.modulePath = arg;
            moduleGiven = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=value
        std::optional<std::string> attached;
        // Only long options are split, at the first "=": "--output=a=b" gives "a=b", while "-r=60"
        // stays whole and is unknown. "--output=" attaches an empty value, which differs from
        // none.
        if (arg.rfind("--", 0) == 0) {
            if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
                attached = arg.substr(equals + 1);
                arg.resize(equals);
            }
        }
        // Call at most once per option, since taking the next word moves the outer loop past it.
        // That word is taken whatever it looks like: "-o --gentle" names a folder "--gentle".
        auto value = [&]() -> std::optional<std::string> {
            if (attached) return attached;
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        // Answers false when a value was attached, as in "--gentle=yes"; the setting is changed by
        // then, but the refusal ends the parse.
        auto flag = [&](bool& setting, bool to) {
            setting = to;
            return !attached;
        };
        if (arg == "-h" || arg == "--help") {
            parsed.what = Parsed::Help;
            return parsed;
        }
        if (arg == "-o" || arg == "--output" || arg == "-r" || arg == "--rate" || arg == "-s" || arg == "--scale" ||
            arg == "--max-seconds" || arg == "--from" || arg == "--to") {
            const auto text = value();
            if (!text) return refuse(arg + " needs a value");
            if (arg == "-o" || arg == "--output") {
                if (text->empty()) return refuse(arg + ": the output folder's name is empty");
                options.outputDir = *text;
            } else if (arg == "-r" || arg == "--rate") {
                if (!parseRate(*text, options.rate))
                    return refuse(arg + " " + *text + ": not a frame rate from 1 to 1000 a second (such as 60, 29.97, "
                                                      "30000/1001 or native)");
            } else if (arg == "-s" || arg == "--scale") {
                const auto scale = parseScale(*text);
                if (!scale) return refuse(arg + " " + *text + ": the scale is a whole number from 1 to 8");
                options.scale = *scale;
                scaleGiven = true;
            } else if (arg == "--from" || arg == "--to") {
                const std::optional<show::When> when = show::parseWhen(*text);
                if (!when) return refuse(arg + " " + *text + ": not a moment of the show (seconds, m:ss, p:r or scene:N)");
                (arg == "--from" ? options.from : options.to) = when;
            } else {
                const auto ns = parseSeconds(*text);
                if (!ns) return refuse(arg + " " + *text + ": give a number of seconds above 0, at most 10000000");
                options.maxNs = *ns;
            }
            continue;
        }
        bool known = true;
        bool plain = true;
        if (arg == "-a" || arg == "--aspect") plain = flag(options.aspect, true);
        else if (arg == "--replace") plain = flag(options.replace, true);
        else if (arg == "--gentle") plain = flag(options.gentle, true);
        else if (arg == "--no-frames") plain = flag(options.frames, false);
        else if (arg == "--no-audio") plain = flag(options.audio, false);
        else if (arg == "--no-sheet") plain = flag(options.sheet, false);
        else if (arg == "--no-mp4") plain = flag(options.mp4, false);
        else if (arg == "-q" || arg == "--quiet") plain = flag(options.progress, false);
        else known = false;
        // Names the word as typed, with any "=value" that was cut from arg; i still points at it
        // because value() was not called on this path.
        if (!known) return refuse("unknown option " + arguments[i] + " (see --help)");
        if (!plain) return refuse(arg + " takes no value");
    }
    // Waits for the end of the walk because --aspect may follow --scale.
    if (scaleGiven && !options.aspect) return refuse("--scale needs --aspect: without it the frames are 320 x 200");
    // Two moments of one kind can be told apart here; across kinds only the run can tell.
    if (options.from && options.to && options.from->kind == options.to->kind) {
        const show::When& a = *options.from;
        const show::When& b = *options.to;
        // The comparison is strict, so equal moments are refused too. Song times compare as one
        // row count of 64 rows to a position: position 12, row 32 is 12 * 64 + 32 = 800.
        const bool after = a.kind == show::When::Kind::Seconds ? a.ns < b.ns
                           : a.kind == show::When::Kind::Scene ? a.scene < b.scene
                                                               : a.song.position * 64 + a.song.row < b.song.position * 64 + b.song.row;
        if (!after) return refuse("--to has to come after --from");
    }
    return parsed;
}

} // namespace capture
