// The options table and its parser. An option either sets one flag of ProgramOptions or answers
// at once (--help, --version); a new option is one more row.
#include "show/options.h"

#include "show/player.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#ifndef VARTELIO_VERSION
#define VARTELIO_VERSION "unknown"
#endif

namespace show {
namespace {

enum class Action { SetFlag, SetMoment, Help, Version };

struct Option {
    const char* name;      // the long form, with its two dashes
    const char* shortName; // a one-letter form, or nullptr
    Action action;
    bool ProgramOptions::*flag; // for SetFlag
    const char* help;
    std::string ProgramOptions::*text = nullptr; // for SetMoment: the word after it (or after '=')
    const char* value = nullptr;                  // its name in the help
};

constexpr Option Options[] = {
    {"--fullscreen", nullptr, Action::SetFlag, &ProgramOptions::fullscreen,
     "start in desktop fullscreen (Alt+Enter or F11 switches back)"},
    {"--setup", nullptr, Action::SetFlag, &ProgramOptions::setupAgain,
     "run the sound setup again, although MIDAS.CFG exists"},
    {"--gentle", nullptr, Action::SetFlag, &ProgramOptions::gentle,
     "the gentle show: softer flashes, never closer than half a second"},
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

constexpr const char* Usage = "Usage: vartelio [OPTION]...\n"
                              "A music-synchronised picture show in a 320x200 window, with its sound.\n\n";

constexpr const char* Folders =
    "\nRun from a folder that holds vartelio.s3m, the show plays it and keeps MIDAS.CFG there.\n"
    "Otherwise it plays the installed module and keeps MIDAS.CFG in $XDG_CONFIG_HOME/vartelio\n"
    "(~/.config/vartelio when XDG_CONFIG_HOME is not set). Esc ends the show; Space pauses,\n"
    "Right and Left go to the next scene and back, Home to the start, + - M set the volume, F12\n"
    "keeps a screenshot.\n";

std::string helpText() {
    std::string text = Usage;
    std::size_t widest = 0;
    const auto label = [](const Option& o) {
        const std::string name = o.value ? std::string(o.name) + " " + o.value : std::string(o.name);
        return o.shortName ? std::string(o.shortName) + ", " + name : std::string("    ") + name;
    };
    for (const Option& o : Options) widest = std::max(widest, label(o).size());
    for (const Option& o : Options) {
        const std::string l = label(o);
        text += "  " + l + std::string(widest - l.size() + 2, ' ') + o.help + "\n";
    }
    return text + Folders;
}

// The option a word names; for one that takes a value, `--name=value` too, the value in `inlineValue`.
const Option* findOption(std::string_view word, std::optional<std::string_view>& inlineValue) {
    inlineValue.reset();
    for (const Option& o : Options) {
        if (word == o.name || (o.shortName && word == o.shortName)) return &o;
        const std::string_view name = o.name;
        if (o.text && word.size() > name.size() && word.substr(0, name.size()) == name && word[name.size()] == '=') {
            inlineValue = word.substr(name.size() + 1);
            return &o;
        }
    }
    return nullptr;
}

CommandLine usageError(std::string_view what, std::string_view word) {
    CommandLine line;
    line.run = false;
    line.exitCode = ExitUsage;
    line.err = "vartelio: " + std::string(what) + " '" + printableArgument(word) + "'; try 'vartelio --help'\n";
    return line;
}

} // namespace

std::string printableArgument(std::string_view word) {
    constexpr char Hex[] = "0123456789ABCDEF";
    std::string shown;
    const auto escaped = [&](unsigned char byte) {
        shown += "\\x";
        shown += Hex[byte >> 4];
        shown += Hex[byte & 15];
    };
    for (std::size_t i = 0; i < word.size(); ++i) {
        const auto byte = static_cast<unsigned char>(word[i]);
        const unsigned char next = i + 1 < word.size() ? static_cast<unsigned char>(word[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F) {
            escaped(byte);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            escaped(byte);
            escaped(next);
            ++i;
        } else if (byte == '\\') {
            shown += "\\\\";
        } else {
            shown += char(byte);
        }
    }
    return shown;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    const Option* answer = nullptr; // the first --help or --version, which answers once all are known
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i] ? argv[i] : "";
        if (word.size() < 2 || word[0] != '-') return usageError("unexpected argument", word);
        std::optional<std::string_view> value;
        const Option* option = findOption(word, value);
        if (!option) return usageError("unknown option", word);
        if (option->action == Action::SetFlag) {
            line.options.*(option->flag) = true;
        } else if (option->action == Action::SetMoment) {
            if (!value) {
                if (i + 1 >= argc || !argv[i + 1]) return usageError("a moment is wanted after", word);
                value = argv[++i];
            }
            if (!parseWhen(*value)) return usageError("not a moment of the show (seconds, m:ss, p:r or scene:N)", *value);
            line.options.*(option->text) = std::string(*value);
        } else if (!answer) {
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
