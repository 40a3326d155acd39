// vartelio-capture's command line: its options as Options, or the one line that says what is
// wrong with it.
#pragma once

#include "tools/capture/capture.h"

#include <string>
#include <vector>

namespace capture {

extern const char* const UsageText;

enum class Parsed : std::uint8_t { Run, Help, Refused };

struct ParsedArguments {
    Parsed what = Parsed::Run;
    Options options;
    std::string problem; // for Refused: what is wrong, in one line
};

// The arguments after the program's name.
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

// "60", "29.97", "30000/1001" or "native": a rate a video can have, 1 to 1000 frames a second
// with terms of at most a million once reduced. False for anything else.
bool parseRate(const std::string& text, FrameRate& rate);

} // namespace capture
