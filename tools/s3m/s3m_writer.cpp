// Lays out an S3M file: header, order list, parapointers, pan table, instrument headers,
// packed patterns and sample data, every block on a 16-byte paragraph boundary.
#include "s3m_writer.h"

#include <algorithm>
#include <cstddef>

namespace s3m {
namespace {

// Builds the file in one growing byte vector. The part whose size follows from the counts is laid
// out first, filled with zeros; instrument headers, patterns and sample data are then appended in
// that order. A block's paragraph number is known only once the block is placed, so it is patched
// back into the space left for it. The put helpers overwrite bytes and never grow the vector, so
// room must exist before they are called.
constexpr std::size_t HeaderSize = 96;
constexpr std::size_t InstrumentHeaderSize = 80;
constexpr std::uint8_t UnusedChannel = 255;
constexpr std::uint8_t PanTableFollows = 252;
constexpr std::uint8_t PanValid = 0x20;
// Goes with the flip of the sample bytes at the end of write; change both or neither.
constexpr std::uint16_t UnsignedSamples = 2;

// Packed pattern "what" byte: channel in the low five bits, then which fields follow.
constexpr std::uint8_t HasNoteInstrument = 0x20;
constexpr std::uint8_t HasVolume = 0x40;
constexpr std::uint8_t HasCommand = 0x80;

void put8(std::vector<std::uint8_t>& out, std::size_t at, std::uint8_t v) { out[at] = v; }

// Low byte first, whatever the host's byte order: 0x1320 is stored as 20h, 13h.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    put16(out, at, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// Writes no zero itself: the terminator and the padding are the zeros already in the field, so a
// 28-byte field keeps 27 characters.
void putText(std::vector<std::uint8_t>& out, std::size_t at, const std::string& text, std::size_t field) {
    const std::size_t n = std::min(text.size(), field - 1);  // keep a terminating zero
    std::copy_n(text.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(at));
}

// The array of five is four letters and the literal's own zero, which is left out.
void putTag(std::vector<std::uint8_t>& out, std::size_t at, const char (&tag)[5]) {
    std::copy_n(tag, 4, out.begin() + static_cast<std::ptrdiff_t>(at));
}

// Grows the file to the next paragraph and answers that paragraph's number.
std::uint32_t alignToParagraph(std::vector<std::uint8_t>& out) {
    // A size already on a boundary stays: 96 gives paragraph 6, while 97 grows to 112 and gives 7.
    out.resize((out.size() + 15) / 16 * 16, 0);
    return static_cast<std::uint32_t>(out.size() / 16);
}

// Channels 0, 1, 2, 3 become 0, 8, 1, 9, that is L1, R1, L2, R2.
std::uint8_t channelSetting(int channel) {
    // Left channels L1..L8 are 0..7, right ones R1..R8 are 8..15; used channels alternate.
    return static_cast<std::uint8_t>(channel % 2 == 0 ? channel / 2 : 8 + channel / 2);
}

// Follows channelSetting: even channels lean left, odd ones right.
std::uint8_t defaultPan(int channel) { return channel % 2 == 0 ? 3 : 12; }

// Fields follow the "what" byte in a fixed order: note, instrument, volume, command, info. A
// pattern with no filled cell still takes 66 bytes, the length word and 64 row ends.
std::vector<std::uint8_t> packPattern(const Pattern& pattern, int channels) {
    std::vector<std::uint8_t> packed(2, 0);  // length word, filled in below
    for (const auto& row : pattern.rows) {
        for (int ch = 0; ch < channels; ++ch) {
            const Cell& cell = row[static_cast<std::size_t>(ch)];
            std::uint8_t what = static_cast<std::uint8_t>(ch);
            // Note and instrument share one flag, so a cell with only an instrument also writes
            // its note byte, 255.
            if (cell.note != NoNote || cell.instrument != 0) what |= HasNoteInstrument;
            if (cell.volume != NoVolume) what |= HasVolume;
            if (cell.command != NoCommand || cell.info != 0) what |= HasCommand;
            // No flag was set, so the cell is empty. For channel 0 the byte would be 0, which
            // marks the end of a row.
            if (what == ch) continue;
            packed.push_back(what);
            if (what & HasNoteInstrument) {
                packed.push_back(cell.note);
                packed.push_back(cell.instrument);
            }
            if (what & HasVolume) packed.push_back(cell.volume);
            if (what & HasCommand) {
                packed.push_back(cell.command);
                packed.push_back(cell.info);
            }
        }
        packed.push_back(0);  // end of row
    }
    // The length word counts itself.
    put16(packed, 0, static_cast<std::uint16_t>(packed.size()));
    return packed;
}

// Leaves bytes 13 to 15 at zero; write fills them for sampled instruments once their data has a
// place.
void writeInstrumentHeader(std::vector<std::uint8_t>& out, std::size_t at, const Instrument& ins) {
    put8(out, at, ins.type);
    putText(out, at + 1, ins.fileName, 13);
    putText(out, at + 48, ins.name, 28);
    if (ins.type == InstrumentEmpty || ins.type == InstrumentSampled) {
        // A declared length changes only this field; write still appends the whole of `data`.
        const auto length = ins.declaredLength.value_or(static_cast<std::uint32_t>(ins.data.size()));
        put32(out, at + 16, length);
        put32(out, at + 20, ins.loopStart);
        put32(out, at + 24, ins.loopEnd);
        put8(out, at + 28, ins.volume);
        put8(out, at + 30, ins.packing);
        // A looped 16-bit mono sample gives 1 + 4 = 5.
        put8(out, at + 31, static_cast<std::uint8_t>((ins.loop ? 1 : 0) | (ins.stereo ? 2 : 0) |
                                                     (ins.sixteenBit ? 4 : 0)));
        put32(out, at + 32, ins.c2spd);
        if (ins.type == InstrumentSampled) putTag(out, at + 76, "SCRS");
    } else {
        // The twelve registers take bytes 16 to 27, where a sampled instrument has its length and
        // loop points.
        std::copy(ins.adlibRegisters.begin(), ins.adlibRegisters.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(at + 16));
        put8(out, at + 28, ins.volume);
        put32(out, at + 32, ins.c2spd);
        putTag(out, at + 76, "SCRI");
    }
}

}  // namespace

std::vector<std::uint8_t> write(const Module& module) {
    // Keeps the channel index inside a row's 16 cells: 0 becomes 1, and 40 becomes 16.
    const int channels = std::clamp(module.channels, 1, MaxChannels);
    const std::size_t orderCount = module.orders.size();
    const std::size_t insCount = module.instruments.size();
    const std::size_t patCount = module.patterns.size();

    const std::size_t ordersAt = HeaderSize;
    const std::size_t insPointersAt = ordersAt + orderCount;
    const std::size_t patPointersAt = insPointersAt + 2 * insCount;
    // With 3 orders, 2 instruments and 1 pattern, the pointers start at 99 and 103 and the pan
    // table at 105; the table ends at 137, so the first instrument header lands at 144, paragraph
    // 9.
    const std::size_t panTableAt = patPointersAt + 2 * patCount;

    std::vector<std::uint8_t> out(panTableAt + 32, 0);
    putText(out, 0, module.name, 28);
    put8(out, 28, 0x1A);
    put8(out, 29, 16);  // file type: ST3 module
    put16(out, 32, static_cast<std::uint16_t>(orderCount));
    put16(out, 34, static_cast<std::uint16_t>(insCount));
    put16(out, 36, static_cast<std::uint16_t>(patCount));
    put16(out, 38, module.flags);
    put16(out, 40, module.trackerVersion);
    put16(out, 42, UnsignedSamples);
    putTag(out, 44, "SCRM");
    put8(out, 48, module.globalVolume);
    put8(out, 49, module.initialSpeed);
    put8(out, 50, module.initialTempo);
    // The low seven bits are the volume and the top bit is stereo: the defaults give 48 + 128 =
    // 0xB0.
    put8(out, 51, static_cast<std::uint8_t>((module.masterVolume & 0x7F) | (module.stereo ? 0x80 : 0)));
    put8(out, 53, PanTableFollows);
    for (int ch = 0; ch < 32; ++ch) {
        put8(out, 64 + static_cast<std::size_t>(ch), ch < channels ? channelSetting(ch) : UnusedChannel);
    }
    std::copy(module.orders.begin(), module.orders.end(), out.begin() + static_cast<std::ptrdiff_t>(ordersAt));
    for (int ch = 0; ch < channels; ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        // A short `pans` list is allowed; the channels past its end take the default.
        const std::uint8_t pan = i < module.pans.size() ? module.pans[i] : defaultPan(ch);
        // The flag marks the entry as set, so pan 3 is stored as 0x23; entries of unused channels
        // stay zero.
        put8(out, panTableAt + i, static_cast<std::uint8_t>(PanValid | (pan & 0x0F)));
    }

    // Header offsets are kept because sample data comes after the patterns, and its pointers go
    // back into these headers.
    std::vector<std::size_t> insHeaderAt(insCount);
    for (std::size_t i = 0; i < insCount; ++i) {
        const auto para = alignToParagraph(out);
        put16(out, insPointersAt + 2 * i, static_cast<std::uint16_t>(para));
        // Read after the alignment and before the resize, so it is the header's first byte.
        insHeaderAt[i] = out.size();
        out.resize(out.size() + InstrumentHeaderSize, 0);
        writeInstrumentHeader(out, insHeaderAt[i], module.instruments[i]);
    }

    for (std::size_t p = 0; p < patCount; ++p) {
        const auto para = alignToParagraph(out);
        put16(out, patPointersAt + 2 * p, static_cast<std::uint16_t>(para));
        const auto packed = packPattern(module.patterns[p], channels);
        out.insert(out.end(), packed.begin(), packed.end());
    }

    for (std::size_t i = 0; i < insCount; ++i) {
        const Instrument& ins = module.instruments[i];
        // Other types get no data block, and their pointer bytes stay zero.
        if (ins.type != InstrumentSampled) continue;
        const auto para = alignToParagraph(out);
        // 24-bit paragraph pointer: high byte first, then the low word.
        put8(out, insHeaderAt[i] + 13, static_cast<std::uint8_t>(para >> 16));
        // Paragraph 0x12345 is stored as 01h, then 45h, 23h.
        put16(out, insHeaderAt[i] + 14, static_cast<std::uint16_t>(para & 0xFFFF));
        // Flipping the top bit moves signed to unsigned: -128 becomes 0, 0 becomes 128 and 127
        // becomes 255.
        for (const std::int8_t s : ins.data) out.push_back(static_cast<std::uint8_t>(s) ^ 0x80);
    }
    // Pads the last block too, so the file's size is a multiple of 16.
    alignToParagraph(out);
    return out;
}

}  // namespace s3m
