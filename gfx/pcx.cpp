// The PCX decoder: one pass over the run-length codes straight into the frame, or once into
// spans that a scene then draws frame after frame at the cost of a copy.
// Busy rows are decoded eight bytes at a time (a literal span or a short run is one word store);
// rows that can reach the frame's end take the checked path, the rest of the rows the plain one.
#include "gfx/pcx.h"

#include "gfx/frame.h"
#include "gfx/palette.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace gfx {
namespace {

constexpr std::uint8_t Manufacturer = 0x0A;
constexpr std::uint8_t Version = 0x05;
constexpr std::size_t XmaxOffset = 8;
constexpr std::size_t YmaxOffset = 10;
constexpr std::size_t HeaderBytes = 128;

constexpr std::uint8_t RunCode = 0xC0; // both top bits set: a run
constexpr std::uint8_t CountMask = 0x3F;
constexpr std::uint8_t MaxRunCount = 63;
constexpr std::uint8_t Transparent = 255;

constexpr std::uint8_t PaletteMarker = 0x0C;
constexpr int LoadedEntries = 255; // entry 255, the transparent colour, keeps its DAC value
constexpr std::size_t LoadedPaletteBytes = LoadedEntries * 3;

constexpr auto FrameEnd = static_cast<std::size_t>(FrameBytes);

constexpr unsigned WordBytes = 8;
constexpr std::uint64_t EveryByte = 0x0101010101010101u;
constexpr std::uint64_t TopBits = 0x8080808080808080u;
// The widest row the word path takes: the bytes under the row are kept on the stack.
constexpr std::uint16_t MaxWordRowWidth = 1024;
// A row after one whose codes took fewer bytes is decoded the plain way: on rows of a few long
// runs (captions, labels, empty canvas) the word path's setup costs more than it saves.
constexpr std::ptrdiff_t BusyRowBytes = 64;

// Continues a row whose first count pixels (16 bits, as the format's readers keep it) are decoded,
// dest at the next pixel, until the count reaches width. A run past the row's end is written
// whole. Answers where the row's codes end, or null when the data ends inside a code. Checked
// drops every pixel at or past the frame's end. The positions are kept in locals: a byte store
// may alias anything, so positions held behind references would go back to memory on every pixel.
template <bool Checked>
const std::uint8_t* decodeRow(const std::uint8_t* src, const std::uint8_t* end, std::uint8_t* frame,
                              std::size_t& rowDest, std::uint16_t count, std::uint16_t width) {
    std::size_t dest = rowDest;
    do {
        if (src == end) return nullptr;
        const std::uint8_t code = *src++;
        if (code >= RunCode) {
            if (src == end) return nullptr;
            const std::uint8_t n = code & CountMask;
            const std::uint8_t value = *src++;
            count = static_cast<std::uint16_t>(count + n);
            if (value != Transparent) {
                if constexpr (Checked) {
                    if (dest < FrameEnd) std::memset(frame + dest, value, std::min<std::size_t>(n, FrameEnd - dest));
                } else {
                    std::memset(frame + dest, value, n);
                }
            }
            dest += n;
        } else {
            if constexpr (Checked) {
                if (dest < FrameEnd) frame[dest] = code;
            } else {
                frame[dest] = code;
            }
            ++dest;
            ++count;
        }
    } while (count < width);
    rowDest = dest;
    return src;
}

std::uint64_t loadWord(const std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, WordBytes);
    return word;
}

void storeWord(std::uint8_t* p, std::uint64_t word) { std::memcpy(p, &word, WordBytes); }

// How many of the word's bytes, in memory order, come before its first run code (C0h or above):
// 8 when it holds none.
unsigned literalsAtStart(std::uint64_t word) {
    const std::uint64_t runCodes = word & (word << 1) & TopBits; // bit 7 and bit 6 of a byte both set
    const int clear = std::endian::native == std::endian::little ? std::countr_zero(runCodes)
                                                                 : std::countl_zero(runCodes);
    return static_cast<unsigned>(clear) / 8;
}

// Decodes one row of at most MaxWordRowWidth pixels that cannot reach the frame's end, a word
// store per literal span or run. A store may cover up to 7 bytes past the code; the next code's
// store covers them again, a transparent run puts back the bytes that were there before the row
// (kept in under), and so does the hand-over to the plain loop, which decodes the row's last code
// and whatever is left when fewer than 8 bytes of data remain. So every byte ends as the plain
// loop would leave it.
const std::uint8_t* decodeRowInWords(const std::uint8_t* src, const std::uint8_t* end, std::uint8_t* frame,
                                     std::size_t& rowDest, std::uint16_t width) {
    std::uint8_t* const row = frame + rowDest;
    // The row's bytes before decoding, as far as a word store at a pixel of the row can reach.
    std::uint8_t under[MaxWordRowWidth + WordBytes];
    std::memcpy(under, row, std::size_t{width} + WordBytes);
    unsigned pos = 0; // pixels of the row decoded; row[pos, pos + 8) may hold a store's overrun
    while (end - src >= static_cast<std::ptrdiff_t>(WordBytes)) {
        if (*src >= RunCode) {
            const unsigned n = *src & CountMask;
            const std::uint8_t value = src[1];
            if (pos + n >= width) break;
            if (value == Transparent) {
                storeWord(row + pos, loadWord(under + pos));
            } else {
                // Up to 8 pixels: one store; more: stores that end exactly at the run's end.
                const std::uint64_t fill = value * EveryByte;
                storeWord(row + pos, fill);
                if (n > WordBytes) {
                    for (unsigned k = WordBytes; k + WordBytes < n; k += WordBytes) storeWord(row + pos + k, fill);
                    storeWord(row + pos + n - WordBytes, fill);
                }
            }
            pos += n;
            src += 2;
        } else {
            // The literal span, or its first 8 bytes: all of them pixels of this row unless the
            // span reaches the row's end, which the plain loop then decodes.
            const std::uint64_t word = loadWord(src);
            const unsigned span = literalsAtStart(word);
            if (pos + span >= width) break;
            storeWord(row + pos, word);
            pos += span;
            src += span;
        }
    }
    storeWord(row + pos, loadWord(under + pos));
    rowDest += pos;
    return decodeRow<false>(src, end, frame, rowDest, static_cast<std::uint16_t>(pos), width);
}

// Loads entries 0..254 from the trailer that follows the pixel data: the first 0Ch at or after
// src, then three 8-bit components per entry. A trailer not wholly inside the picture is ignored.
void loadPalette(const std::uint8_t* src, const std::uint8_t* end) {
    const std::uint8_t* marker = std::find(src, end, PaletteMarker);
    if (marker == end || static_cast<std::size_t>(end - marker - 1) < LoadedPaletteBytes) return;
    const std::uint8_t* rgb = marker + 1;
    for (int i = 0; i < LoadedEntries; ++i, rgb += 3) {
        writeDacEntry(static_cast<std::uint8_t>(i), rgb[0] >> 2, rgb[1] >> 2, rgb[2] >> 2);
    }
}

// The picture's width and height as blitPcx reads them; false for a picture nothing is drawn of.
bool readHeader(std::span<const std::uint8_t> picture, std::uint16_t& width, int& height) {
    if (picture.size() < 2 || picture[0] != Manufacturer || picture[1] != Version) return false;
    // A header cut short holds no pixel data and no palette.
    if (picture.size() < HeaderBytes) return false;
    width = static_cast<std::uint16_t>((picture[XmaxOffset] | picture[XmaxOffset + 1] << 8) + 1);
    height = picture[YmaxOffset] + 1; // low byte only: FFh gives 256 rows
    return true;
}

// Adds n pixels at offset to the decoded picture, onto the last span when they continue it.
void addPixels(DecodedPcx& out, std::size_t offset, std::uint32_t n, const std::uint8_t* bytes, std::uint8_t fill) {
    if (n == 0) return;
    if (out.spans.empty() || std::size_t{out.spans.back().offset} + out.spans.back().length != offset) {
        out.spans.push_back({static_cast<std::uint32_t>(offset), 0, static_cast<std::uint32_t>(out.pixels.size()), false});
    }
    out.spans.back().length += n;
    if (bytes) out.pixels.insert(out.pixels.end(), bytes, bytes + n);
    else out.pixels.insert(out.pixels.end(), n, fill);
}

// Gaps up to this wide between two spans are blended over rather than skipped: a short copy costs
// more than the blend of the bytes in between.
constexpr std::uint32_t JoinedGap = 24;

// Joins each span onto the one before it when it follows it closely, the gap kept by the mask.
DecodedPcx joinCloseSpans(DecodedPcx in) {
    DecodedPcx out;
    out.valid = in.valid;
    out.paletteFrom = in.paletteFrom;
    for (const DecodedPcx::Span& span : in.spans) {
        if (!out.spans.empty()) {
            DecodedPcx::Span& last = out.spans.back();
            const std::size_t lastEnd = std::size_t{last.offset} + last.length;
            if (span.offset >= lastEnd && span.offset - lastEnd <= JoinedGap) {
                const std::size_t gap = span.offset - lastEnd;
                out.pixels.insert(out.pixels.end(), gap, 0);
                out.mask.insert(out.mask.end(), gap, 0);
                last.length += static_cast<std::uint32_t>(gap) + span.length;
                last.masked = last.masked || gap > 0;
                out.pixels.insert(out.pixels.end(), in.pixels.begin() + std::ptrdiff_t(span.first),
                                  in.pixels.begin() + std::ptrdiff_t(span.first + span.length));
                out.mask.insert(out.mask.end(), span.length, 0xFF);
                continue;
            }
        }
        out.spans.push_back({span.offset, span.length, static_cast<std::uint32_t>(out.pixels.size()), false});
        out.pixels.insert(out.pixels.end(), in.pixels.begin() + std::ptrdiff_t(span.first),
                          in.pixels.begin() + std::ptrdiff_t(span.first + span.length));
        out.mask.insert(out.mask.end(), span.length, 0xFF);
    }
    return out;
}

// Writes the bytes of source whose mask byte is FFh, a word at a time.
void blend(std::uint8_t* dest, const std::uint8_t* source, const std::uint8_t* mask, std::size_t n) {
    std::size_t i = 0;
    for (; i + WordBytes <= n; i += WordBytes) {
        const std::uint64_t m = loadWord(mask + i);
        storeWord(dest + i, (loadWord(dest + i) & ~m) | (loadWord(source + i) & m));
    }
    for (; i < n; ++i) dest[i] = mask[i] ? source[i] : dest[i];
}

} // namespace

DecodedPcx decodePcx(std::span<const std::uint8_t> picture) {
    DecodedPcx out;
    std::uint16_t width = 0;
    int height = 0;
    if (!readHeader(picture, width, height)) {
        out.valid = picture.size() >= 2 && picture[0] == Manufacturer && picture[1] == Version;
        return out;
    }
    out.valid = true;
    const std::uint8_t* src = picture.data() + HeaderBytes;
    const std::uint8_t* const end = picture.data() + picture.size();
    // The same walk as decodeRow's, at offsets from the picture's first pixel (256 rows of at most
    // 65535 + 63 pixels stay well inside 32 bits).
    std::size_t dest = 0;
    for (int row = 0; row < height; ++row) {
        std::uint16_t count = 0;
        do {
            if (src == end) return joinCloseSpans(std::move(out));
            const std::uint8_t code = *src++;
            if (code >= RunCode) {
                if (src == end) return joinCloseSpans(std::move(out));
                const std::uint8_t n = code & CountMask;
                const std::uint8_t value = *src++;
                count = static_cast<std::uint16_t>(count + n);
                if (value != Transparent) addPixels(out, dest, n, nullptr, value);
                dest += n;
            } else {
                // A span of literals is one insertion.
                const std::uint8_t* const first = src - 1;
                const std::uint8_t* last = src;
                std::uint16_t more = static_cast<std::uint16_t>(count + 1);
                while (more < width && last != end && *last < RunCode) {
                    ++last;
                    ++more;
                }
                const auto n = static_cast<std::uint32_t>(last - first);
                addPixels(out, dest, n, first, 0);
                dest += n;
                count = more;
                src = last;
            }
        } while (count < width);
        dest = dest + FrameWidth - width;
    }
    out.paletteFrom = src - picture.data();
    return joinCloseSpans(std::move(out));
}

void drawDecodedPcx(const DecodedPcx& decoded, std::uint16_t x, std::uint16_t y,
                    std::span<const std::uint8_t> picture, std::uint8_t* destination, std::uint8_t paletteFlag) {
    if (!decoded.valid) return;
    const std::size_t base = std::size_t{y} * FrameWidth + x;
    const std::uint8_t* const pixels = decoded.pixels.data();
    for (const DecodedPcx::Span& span : decoded.spans) {
        const std::size_t at = base + span.offset;
        if (at >= FrameEnd) continue;
        const std::size_t n = std::min<std::size_t>(span.length, FrameEnd - at);
        if (span.masked) blend(destination + at, pixels + span.first, decoded.mask.data() + span.first, n);
        else std::memcpy(destination + at, pixels + span.first, n);
    }
    if (paletteFlag == 1 && decoded.paletteFrom >= 0) {
        loadPalette(picture.data() + decoded.paletteFrom, picture.data() + picture.size());
    }
}

void blitPcx(std::uint16_t x, std::uint16_t y, std::span<const std::uint8_t> picture,
             std::uint8_t* destination, std::uint8_t paletteFlag) {
    std::uint16_t width = 0;
    int height = 0;
    if (!readHeader(picture, width, height)) return;

    const std::uint8_t* src = picture.data() + HeaderBytes;
    const std::uint8_t* const end = picture.data() + picture.size();
    std::size_t dest = std::size_t{y} * FrameWidth + x;

    // A row that ends without a 16-bit wrap of its count writes at most width + 62 pixels, and a
    // row of width 0 still takes one code, up to 63 pixels.
    const bool rowsCanWrap = width > 0xFFFF - (MaxRunCount - 1);
    std::ptrdiff_t lastRowBytes = 0;
    for (int row = 0; row < height; ++row) {
        const bool inside = !rowsCanWrap && dest + width + MaxRunCount <= FrameEnd;
        const std::uint8_t* const rowCodes = src;
        if (inside && width <= MaxWordRowWidth && lastRowBytes >= BusyRowBytes) {
            src = decodeRowInWords(src, end, destination, dest, width);
        } else {
            src = inside ? decodeRow<false>(src, end, destination, dest, 0, width)
                         : decodeRow<true>(src, end, destination, dest, 0, width);
        }
        // Data that ends early leaves the rest of the picture undrawn and has no palette.
        if (!src) return;
        lastRowBytes = src - rowCodes;
        // Row end: 320 - width on from wherever the last code left off (never before the row's
        // start plus 320, since a row covers at least width pixels).
        dest = dest + FrameWidth - width;
    }

    if (paletteFlag == 1) loadPalette(src, end);
}

} // namespace gfx
