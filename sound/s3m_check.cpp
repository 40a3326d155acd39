// The S3M layout: a 96-byte header, the order list, instrument and pattern parapointers (16-byte
// paragraphs), 80-byte instrument headers, packed patterns. Read with bounds checks throughout,
// since the file may be anything at all.
#include "sound/s3m_check.h"

#include "sound/errors.h"

#include <algorithm>
#include <cstring>

namespace sound {
namespace {

constexpr std::size_t HeaderSize = 96;
constexpr std::size_t SignatureAt = 44;
constexpr std::size_t FileTypeAt = 29;
constexpr std::uint8_t S3mFileType = 16;
constexpr std::size_t SampleFormatAt = 42; // 1 signed, 2 unsigned samples
constexpr std::size_t TempoAt = 50;
constexpr std::uint8_t SlowestTempo = 32;  // this or less plays as the default
constexpr std::uint8_t DefaultTempo = 125;
constexpr std::uint8_t OrderMarker = 254;
constexpr std::uint8_t OrderEnd = 255;

constexpr std::size_t InstrumentHeaderSize = 80;
constexpr std::uint8_t InstrumentEmpty = 0;
constexpr std::uint8_t InstrumentSampled = 1;
constexpr std::uint8_t LastAdlibType = 7;
constexpr std::uint8_t SampleStereo = 1 << 1;
constexpr std::uint8_t Sample16Bit = 1 << 2;

constexpr std::uint8_t CommandBreak = 3; // C
constexpr std::uint8_t LastRow = 63;
constexpr int RowsPerPattern = 64;

std::uint16_t word(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

std::uint32_t dword(const std::vector<std::uint8_t>& b, std::size_t at) {
    return word(b, at) | std::uint32_t(word(b, at + 2)) << 16;
}

bool fits(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t length) {
    return at <= b.size() && length <= b.size() - at;
}

std::uint16_t checkInstrument(const std::vector<std::uint8_t>& b, std::size_t at) {
    if (!fits(b, at, InstrumentHeaderSize)) return ErrorEndOfFile;
    const std::uint8_t type = b[at];
    if (type == InstrumentEmpty) return ErrorNone;
    if (type > InstrumentSampled && type <= LastAdlibType) return ErrorUnableToReadFile;
    if (type != InstrumentSampled) return ErrorInvalidModule;
    const std::uint8_t packing = b[at + 30];
    const std::uint8_t flags = b[at + 31];
    if (packing != 0 || (flags & (SampleStereo | Sample16Bit))) return ErrorUnableToReadFile;
    const std::uint32_t length = dword(b, at + 16);
    if (length > LongestSample) return ErrorInvalidInstrument;
    const std::size_t dataAt = (std::size_t(b[at + 13]) << 16 | word(b, at + 14)) * 16u;
    if (length > 0 && !fits(b, dataAt, length)) return ErrorEndOfFile;
    return ErrorNone;
}

int decimalReading(std::uint8_t info) { return (info >> 4) * 10 + (info & 0x0F); }

// Walks the packed rows, turning breaks past row 63 into breaks to row 63.
void correctBreaks(std::vector<std::uint8_t>& b, std::size_t at, std::size_t end) {
    int rows = 0;
    while (at < end && rows < RowsPerPattern) {
        const std::uint8_t what = b[at++];
        if (what == 0) {
            ++rows;
            continue;
        }
        if (what & 0x20) at += 2;
        if (what & 0x40) at += 1;
        if (what & 0x80) {
            if (at + 2 > end) return;
            if (b[at] == CommandBreak && decimalReading(b[at + 1]) > LastRow) b[at + 1] = 0x63;
            at += 2;
        }
    }
}

} // namespace

std::uint16_t checkS3m(std::vector<std::uint8_t>& b) {
    if (b.size() < HeaderSize) return ErrorEndOfFile;
    if (std::memcmp(b.data() + SignatureAt, "SCRM", 4) != 0) return ErrorInvalidModule;
    if (b[FileTypeAt] != S3mFileType) return ErrorInvalidModule;
    const std::uint16_t sampleFormat = word(b, SampleFormatAt);
    if (sampleFormat != 1 && sampleFormat != 2) return ErrorInvalidModule;

    const std::size_t orders = word(b, 32);
    const std::size_t instruments = word(b, 34);
    const std::size_t patterns = word(b, 36);
    const std::size_t pointersAt = HeaderSize + orders;
    if (!fits(b, HeaderSize, orders + 2 * instruments + 2 * patterns)) return ErrorEndOfFile;

    // The list ends after its last entry that is not 255; it must name a pattern somewhere.
    bool playsAPattern = false;
    for (std::size_t i = 0; i < orders; ++i) {
        const std::uint8_t entry = b[HeaderSize + i];
        if (entry != OrderMarker && entry != OrderEnd) playsAPattern = true;
    }
    if (!playsAPattern) return ErrorInvalidModule;

    for (std::size_t i = 0; i < instruments; ++i) {
        const std::size_t at = std::size_t(word(b, pointersAt + 2 * i)) * 16u;
        if (at == 0) continue; // no instrument in this slot
        if (const std::uint16_t code = checkInstrument(b, at)) return code;
    }

    for (std::size_t i = 0; i < patterns; ++i) {
        const std::size_t at = std::size_t(word(b, pointersAt + 2 * instruments + 2 * i)) * 16u;
        if (at == 0) continue; // an empty pattern
        if (!fits(b, at, 2)) return ErrorEndOfFile;
        const std::size_t length = word(b, at);
        if (!fits(b, at, length)) return ErrorEndOfFile;
        // Some trackers count the length word in the length, some do not: walk to the 64th row.
        correctBreaks(b, at + 2, std::min(at + 2 + length, b.size()));
    }

    if (b[TempoAt] <= SlowestTempo) b[TempoAt] = DefaultTempo;
    return ErrorNone;
}

} // namespace sound
