// The key decoder: escape sequences split across reads or joined with other keys, a lone Esc told
// apart by the timeout, UTF-8 characters mapped back to code page 437, and the control bytes.
#include "platform/terminal/key_decoder.h"
#include "platform/textscreen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::KeyBackspace;
using platform::KeyDown;
using platform::KeyEnter;
using platform::KeyEsc;
using platform::KeyInterrupt;
using platform::KeyUp;

// A read of the terminal: some bytes, then either more reads or a pause longer than the timeout.
struct Read {
    // A string and not a C pointer, because one case feeds a NUL byte.
    std::string bytes;
    // False carries a half-read sequence over into the next read. On the last read it leaves such
    // bytes in the decoder, so they give no key.
    bool pauseAfter;
};

// Plays the part of a terminal reader: feeds a read byte by byte, signals the timeout if the read
// ends in a pause, then collects the finished keys in order. One decoder serves all reads of a
// case, which is what lets "\xe2", "\x94" and "\x80" join into 0xC4.
std::vector<std::uint16_t> decode(const std::vector<Read>& reads) {
    platform::KeyDecoder decoder;
    std::vector<std::uint16_t> keys;
    for (const Read& read : reads) {
        for (const char c : read.bytes) platform::decodeKeyByte(decoder, std::uint8_t(c));
        // The timeout is signalled only while the decoder holds an unfinished sequence. For a lone
        // "\x1b" it releases Esc; for "\x1b[1;" it drops the bytes, so a later 5 is a plain key.
        if (read.pauseAfter && platform::keyDecoderPending(decoder)) platform::decodeKeyTimeout(decoder);
        for (std::uint16_t key = 0; platform::takeDecodedKey(decoder, key);) keys.push_back(key);
    }
    return keys;
}

// Keys without a character code sit above the byte range: Delete, scan 0x53, becomes 0x153 and
// can't be confused with the letter S, 0x53.
constexpr std::uint16_t ext(int scan) { return std::uint16_t(256 + scan); }

struct DecodeCase {
    const char* name;
    std::vector<Read> reads;
    std::vector<std::uint16_t> keys;
};

// The test framework finds this overload by argument type and prints the case's name in place of a
// raw dump of the object.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class KeyDecoderCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoderCases, GivesTheKeys) {
    EXPECT_EQ(decode(GetParam().reads), GetParam().keys) << GetParam().name;
}

// Some literals are split on purpose: a hex escape takes in every hex digit after it, so "\xac"
// "a" written as one literal would read as the single escape \xaca.
INSTANTIATE_TEST_SUITE_P(
    Terminal, KeyDecoderCases,
    ::testing::Values(
        DecodeCase{"arrows joined in one read", {{"\x1b[A\x1b[B\x1b[A", true}}, {KeyUp, KeyDown, KeyUp}},
        DecodeCase{"arrow split byte by byte", {{"\x1b", false}, {"[", false}, {"B", true}}, {KeyDown}},
        DecodeCase{"application-mode arrows", {{"\x1bOA\x1bOB", true}}, {KeyUp, KeyDown}},
        DecodeCase{"lone Esc after the timeout", {{"\x1b", true}}, {KeyEsc}},
        DecodeCase{"lone Esc waits while bytes may follow", {{"\x1b", false}}, {}},
        DecodeCase{"Esc then Esc then an arrow", {{"\x1b\x1b[A", true}}, {KeyEsc, KeyUp}},
        DecodeCase{"Esc followed by a letter is Esc then the letter", {{"\x1bq", true}}, {KeyEsc, 'q'}},
        DecodeCase{"keys around an arrow", {{"2\x1b[B" "0\r", true}}, {'2', KeyDown, '0', KeyEnter}},
        DecodeCase{"modified arrow is the arrow", {{"\x1b[1;5A", true}}, {KeyUp}},
        DecodeCase{"F1 to F4, F5, F12, Delete, PgDn",
                   {{"\x1bOP\x1bOS\x1b[15~\x1b[24~\x1b[3~\x1b[6~", true}},
                   {ext(0x3B), ext(0x3E), ext(0x3F), ext(0x86), ext(0x53), ext(0x51)}},
        DecodeCase{"Linux console F1", {{"\x1b[[A", true}}, {ext(0x3B)}},
        DecodeCase{"unknown sequence is swallowed whole", {{"\x1b[200~x", true}}, {'x'}},
        DecodeCase{"cut-off sequence is dropped at the timeout", {{"\x1b[1;", true}, {"5", true}}, {'5'}},
        DecodeCase{"Enter as CR, as LF, and as CR LF once", {{"\r\n\n\r", true}}, {KeyEnter, KeyEnter, KeyEnter}},
        DecodeCase{"DEL and BS are Backspace", {{"\x7f\x08", true}}, {KeyBackspace, KeyBackspace}},
        DecodeCase{"Ctrl+C", {{"\x03", true}}, {KeyInterrupt}},
        DecodeCase{"Tab passes as 9, NUL is dropped", {{"\t", true}, {std::string(1, '\0'), true}}, {9}},
        DecodeCase{"UTF-8 mapped back to code page 437",
                   {{"\xc3\xa9\xe2\x96\x88\xc3\x9f\xc2\xa0", true}}, {0x82, 0xDB, 0xE1, 0xFF}},
        DecodeCase{"UTF-8 split across reads", {{"\xe2", false}, {"\x94", false}, {"\x80", true}}, {0xC4}},
        DecodeCase{"no code page 437 code: ignored", {{"\xe2\x82\xac" "a", true}}, {'a'}},
        DecodeCase{"control glyphs are not control keys", {{"\xe2\x86\x90\xe2\x99\xaa\xe2\x99\xa5", true}}, {}},
        DecodeCase{"broken UTF-8 is dropped, the next byte kept", {{"\xc3" "a\x80", true}}, {'a'}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "Ctrl+C" becomes Ctrl_C.
        // Case names must therefore differ in more than punctuation, or two tests would get the
        // same name.
        std::string name;
        for (const char* p = info.param.name; *p; ++p) name += std::isalnum(std::uint8_t(*p)) ? *p : '_';
        return name;
    });

} // namespace
