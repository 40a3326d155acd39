// The options table and its parser. An option either sets one flag of ProgramOptions or answers
// at once (--help, --version); a new option is one more row. The keys are a table here too: the
// help, the README's tables and the manual page are all made from these rows (tools/docs/).
#include "show/options.h"

#include "show/player.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#ifndef VARTELIO_VERSION
#define VARTELIO_VERSION "unknown"
#endif

namespace show {
namespace {

// SetFlag and SetMoment change ProgramOptions while the words are being read. Help and Version
// only pick the answer, which the parser writes after its loop.
enum class Action { SetFlag, SetMoment, Help, Version };

// The two member pointers let one parser fill any field of ProgramOptions. The parser follows them
// unchecked, so a SetFlag row needs `flag` and a SetMoment row needs `text`.
struct Option {
    const char* name;      // the long form, with its two dashes
    const char* shortName; // a one-letter form, or nullptr
    Action action;
    bool ProgramOptions::*flag; // for SetFlag
    const char* help;
    // A non-null `text` is also what makes findOption accept the `--name=value` form, so
    // `--fullscreen=1` is an unknown option.
    std::string ProgramOptions::*text = nullptr; // for SetMoment: the word after it (or after '=')
    // Only display text: parsing never looks at it, while helpText and optionRows put it after the
    // name, as in "--start WHEN".
    const char* value = nullptr;                  // its name in the help
};

struct Row {
    const char* keys;
    const char* what;
};

// The order of the rows is the order in --help and in optionRows(). Rows without a value leave out
// the last two fields and get their null defaults.
constexpr Option Options[] = {
    {"--fullscreen", nullptr, Action::SetFlag, &ProgramOptions::fullscreen,
     "start in desktop fullscreen (Alt+Enter or F11 switches back)"},
    {"--setup", nullptr, Action::SetFlag, &ProgramOptions::setupAgain,
     "run the sound setup again, although MIDAS.CFG exists (a cancelled setup keeps the file)"},
    {"--gentle", nullptr, Action::SetFlag, &ProgramOptions::gentle,
     "the gentle show: the same pictures at the same moments, softer flashes, never closer than half a second"},
    {"--no-warning", nullptr, Action::SetFlag, &ProgramOptions::noWarning,
     "leave out the notice about flashing lights before the show"},
    {"--start", nullptr, Action::SetMoment, nullptr,
     "start the show at WHEN (after the setup and the notice): seconds 83.5, m:ss 1:23.5, a song time 12:32, scene:N",
     &ProgramOptions::start, "WHEN"},
    {"--original-keys", nullptr, Action::SetFlag, &ProgramOptions::originalKeys,
     "only Esc, as the original: no pause, seeking, bar or volume keys"},
    {"--help", "-h", Action::Help, nullptr, "show this help and end"},
    {"--version", nullptr, Action::Version, nullptr, "show the program's version and end"},
};

// The keys of the show, and those of the sound setup dialog before it.
constexpr Row ShowKeys[] = {
    {"Esc, the window's close button",
     "end the show (also from the flash notice before it); a tap counts even when let go before the next frame"},
    {"G, on the flash notice", "start the gentle show; any other key there starts the full one"},
    {"Alt+Enter, F11", "toggle desktop fullscreen"},
    {"Space", "pause and resume (the sound stops at once and goes on from the same sample)"},
    {"Right, Left, Home", "the next scene; this scene's start, or the one before within its first 2 s; the start"},
    {"+, -, M", "volume up, down, mute; kept in volume.txt beside MIDAS.CFG"},
    {"F12", "keep the frame as PNGs (960x720 and 320x200) in $XDG_PICTURES_DIR/vartelio (~/Pictures/vartelio)"},
    {"moving the mouse", "show the bar (time, scene, song time, volume) for 2 s; it shows on pause and after a seek too"},
};
constexpr Row SetupKeys[] = {
    {"Up, Down", "move the highlight"},
    {"Enter", "take the highlighted entry, or the typed value"},
    {"Esc", "cancel the setup: nothing is saved"},
    {"typed characters, Backspace", "type into the \"Other\" boxes: a hexadecimal port or a decimal rate"},
    {"Ctrl+C", "leave at once (exit code 130), nothing saved"},
};

// Printed as it stands, without passing through columns(), so its line breaks are set by hand; the
// same goes for Folders.
constexpr const char* Usage =
    "Usage: vartelio [OPTION]...\n"
    "A music-synchronised picture show of 320x200 pixels in 256 colours, with its sound, in a\n"
    "960x720 window that keeps 4:3 when resized.\n\n";

constexpr const char* Folders =
    "\nRun from a folder that holds vartelio.s3m, the show plays it and keeps MIDAS.CFG there.\n"
    "Otherwise it plays the installed module and keeps MIDAS.CFG in $XDG_CONFIG_HOME/vartelio\n"
    "(~/.config/vartelio when XDG_CONFIG_HOME is not set).\n";

// Rows of two columns, the second starting at one place for all and wrapped at word breaks to
// keep the lines within a terminal of 80 columns.
std::string columns(const std::vector<std::pair<std::string, std::string>>& rows) {
    constexpr std::size_t Width = 79;
    std::size_t widest = 0;
    for (const auto& [left, right] : rows) widest = std::max(widest, left.size());
    // Two spaces before the left column and at least two after it. For the options the widest left
    // text is "    --original-keys" with 19 characters, so the second column starts after 23 and
    // has room for 56.
    const std::size_t indent = widest + 4;
    std::string text;
    for (const auto& [left, right] : rows) {
        std::string line = "  " + left + std::string(widest - left.size() + 2, ' ');
        std::size_t at = 0;
        bool first = true;
        while (at < right.size()) {
            // The fallback of 20 keeps the unsigned subtraction from wrapping round, and the room
            // above zero, when the left column alone fills the width.
            std::size_t room = Width > indent ? Width - indent : 20;
            std::size_t end = right.size();
            if (end - at > room) {
                // The search starts at `at + room`, so a space just past the last column still
                // allows a full line. A space at or before `at` would give an empty piece and no
                // progress; then the word is cut at the full room instead.
                const std::size_t space = right.rfind(' ', at + room);
                end = space != std::string::npos && space > at ? space : at + room;
            }
            if (!first) line = std::string(indent, ' ');
            text += line + right.substr(at, end - at) + "\n";
            // The space at the break is dropped, so that a continuation line starts exactly at the
            // indent; after a cut inside a word nothing is skipped.
            at = end < right.size() && right[end] == ' ' ? end + 1 : end;
            first = false;
        }
    }
    return text;
}

// Takes the first name alone, so each row must have at least one; keyRows gives exactly one.
std::vector<std::pair<std::string, std::string>> keyColumns(const std::vector<DocRow>& rows) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const DocRow& r : rows) out.emplace_back(r.names.front(), r.text);
    return out;
}

std::string helpText() {
    std::vector<std::pair<std::string, std::string>> options;
    for (const Option& o : Options) {
        const std::string name = o.value ? std::string(o.name) + " " + o.value : std::string(o.name);
        // Four spaces stand in for "-h, ", which lines up the long names whether or not a short
        // form precedes them.
        options.emplace_back(o.shortName ? std::string(o.shortName) + ", " + name : std::string("    ") + name, o.help);
    }
    return Usage + columns(options) + "\nKeys:\n" + columns(keyColumns(showKeyRows())) +
           "\nKeys of the sound setup dialog:\n" + columns(keyColumns(setupKeyRows())) + Folders;
}

std::vector<DocRow> keyRows(const Row* begin, const Row* end) {
    std::vector<DocRow> rows;
    for (const Row* r = begin; r != end; ++r) rows.push_back({{r->keys}, r->what});
    return rows;
}

// The option a word names; for one that takes a value, `--name=value` too, the value in `inlineValue`.
const Option* findOption(std::string_view word, std::optional<std::string_view>& inlineValue) {
    // Stays empty unless the '=' form matches, which is how the parser knows whether to take the
    // next word. The view points into the argument itself, without a copy.
    inlineValue.reset();
    for (const Option& o : Options) {
        if (word == o.name || (o.shortName && word == o.shortName)) return &o;
        const std::string_view name = o.name;
        // The size test comes first so that `word[name.size()]` exists. For "--start=12:32" the
        // name has 7 characters, word[7] is '=' and the value is "12:32". "--start=" gives a value
        // that is present but empty, which parseWhen then rejects.
        if (o.text && word.size() > name.size() && word.substr(0, name.size()) == name && word[name.size()] == '=') {
            inlineValue = word.substr(name.size() + 1);
            return &o;
        }
    }
    return nullptr;
}

// Builds a fresh CommandLine, so options read before the faulty word are dropped.
CommandLine usageError(std::string_view what, std::string_view word) {
    CommandLine line;
    line.run = false;
    line.exitCode = ExitUsage;
    line.err = "vartelio: " + std::string(what) + " '" + printableArgument(word) + "'; try 'vartelio --help'\n";
    return line;
}

} // namespace

// Unlike helpText, keeps the short and long forms as separate names, without padding.
std::vector<DocRow> optionRows() {
    std::vector<DocRow> rows;
    for (const Option& o : Options) {
        DocRow row{{}, o.help};
        if (o.shortName) row.names.push_back(o.shortName);
        row.names.push_back(o.value ? std::string(o.name) + " " + o.value : std::string(o.name));
        rows.push_back(row);
    }
    return rows;
}

std::vector<DocRow> showKeyRows() { return keyRows(std::begin(ShowKeys), std::end(ShowKeys)); }
std::vector<DocRow> setupKeyRows() { return keyRows(std::begin(SetupKeys), std::end(SetupKeys)); }

std::string printableArgument(std::string_view word) {
    constexpr char Hex[] = "0123456789ABCDEF";
    std::string shown;
    const auto escaped = [&](unsigned char byte) {
        shown += "\\x";
        shown += Hex[byte >> 4];
        shown += Hex[byte & 15];
    };
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative and pass
        // the test for control characters below 0x20.
        const auto byte = static_cast<unsigned char>(word[i]);
        // Zero after the last byte, so a lone 0xC2 at the end is copied unchanged.
        const unsigned char next = i + 1 < word.size() ? static_cast<unsigned char>(word[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F) {
            escaped(byte);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            escaped(byte);
            escaped(next);
            // The second byte is already written: C2 9B becomes \xC2\x9B, and without this step
            // the raw 9B would follow.
            ++i;
        } else if (byte == '\\') {
            // Doubled so that a typed "\x1B" shows as "\\x1B" and can be told from an escaped
            // control byte.
            shown += "\\\\";
        } else {
            shown += char(byte);
        }
    }
    return shown;
}

// Reads the words from left to right and stops at the first error. A repeated --start keeps the
// last moment.
CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    const Option* answer = nullptr; // the first --help or --version, which answers once all are known
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i] ? argv[i] : "";
        // A null or empty word and a lone "-" end here too, as they are shorter than two
        // characters.
        if (word.size() < 2 || word[0] != '-') return usageError("unexpected argument", word);
        std::optional<std::string_view> value;
        const Option* option = findOption(word, value);
        if (!option) return usageError("unknown option", word);
        if (option->action == Action::SetFlag) {
            line.options.*(option->flag) = true;
        } else if (option->action == Action::SetMoment) {
            if (!value) {
                if (i + 1 >= argc || !argv[i + 1]) return usageError("a moment is wanted after", word);
                // The next word is taken whatever it looks like: in "--start --gentle" the second
                // word is tested as a moment and refused, not read as an option.
                value = argv[++i];
            }
            // Checked here but stored as text, so a bad moment ends the run with a usage error
            // before the show starts.
            if (!parseWhen(*value)) return usageError("not a moment of the show (seconds, m:ss, p:r or scene:N)", *value);
            line.options.*(option->text) = std::string(*value);
        } else if (!answer) {
            // The loop goes on after this, so an unknown word after --help still gives the usage
            // error rather than the help.
            answer = option;
        }
    }
    if (answer) {
        line.run = false;
        line.out = answer->action == Action::Help ? helpText() : std::string("vartelio ") + VARTELIO_VERSION + "\n";
    }
    return line;
}

} // namespace show
