// PSF console fonts read as code page 437 glyphs, and the cells of text memory drawn with them.
#include "platform/terminal/text_font.h"

#include "platform/terminal/cp437.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {
namespace {

// PSF version 1: 2 magic bytes, mode, glyph height; 256 or 512 glyphs; a Unicode table of 16-bit
// entries per glyph, FFFFh ending each, FFFEh starting a sequence (skipped).
// PSF version 2: a 32-byte header, glyphs, and a UTF-8 table with FFh ending each glyph's entries.
struct Psf {
    // The whole file; the offsets below index into it.
    std::vector<std::uint8_t> bytes;
    // glyphBytes is the distance from one glyph to the next, and tableAt is where the glyphs end
    // and the Unicode table, if there is one, begins.
    std::size_t glyphsAt = 0, glyphCount = 0, glyphBytes = 0, height = 0, tableAt = 0;
    bool version2 = false, hasTable = false;
};

// Little-endian whatever the host's byte order; the caller makes sure that four bytes are there.
std::uint32_t word32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

bool parsePsf(Psf& f) {
    const auto& b = f.bytes;
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
        f.glyphCount = (b[2] & 1) ? 512 : 256;
        // Version 1 glyphs are 8 pixels wide, one byte a row, so the height is also the glyph's
        // size in bytes.
        f.height = f.glyphBytes = b[3];
        f.glyphsAt = 4;
        f.hasTable = (b[2] & 2) != 0;
    } else if (b.size() >= 32 && word32(b.data()) == 0x864AB572u) {
        f.version2 = true;
        f.glyphsAt = word32(&b[8]);
        f.hasTable = (word32(&b[12]) & 1) != 0;
        f.glyphCount = word32(&b[16]);
        f.glyphBytes = word32(&b[20]);
        f.height = word32(&b[24]);
        // Drawing takes one byte per glyph row, so other widths are refused.
        if (word32(&b[28]) != GlyphWidth) return false;
    } else {
        return false;
    }
    f.tableAt = f.glyphsAt + f.glyphCount * f.glyphBytes;
    // The last test keeps every glyph inside the file, which the copy in loadTextFont relies on. A
    // version 1 font of 256 glyphs by 16 bytes needs 4 + 4096 = 4100 bytes.
    return f.height == GlyphHeight && f.glyphBytes >= GlyphHeight && f.tableAt <= b.size();
}

// The glyph of every Unicode character in the table, first mention first.
void glyphOfCharacter(const Psf& f, std::vector<std::pair<char32_t, std::size_t>>& out) {
    const auto& b = f.bytes;
    std::size_t at = f.tableAt;
    // Ends at the last glyph or at the end of the file, so a table cut short still gives the
    // entries read before the cut.
    for (std::size_t glyph = 0; glyph < f.glyphCount && at < b.size();) {
        if (!f.version2) {
            if (at + 1 >= b.size()) break;
            const std::uint16_t u = std::uint16_t(b[at] | b[at + 1] << 8);
            at += 2;
            if (u == 0xFFFF) ++glyph;
            else if (u != 0xFFFE) out.emplace_back(u, glyph);
            continue;
        }
        const std::uint8_t lead = b[at];
        // FFh and FEh never occur in UTF-8, so they can be tested before the byte is taken as a
        // character's lead.
        if (lead == 0xFF) { ++glyph; ++at; continue; }
        if (lead == 0xFE) { ++at; continue; }
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead: C3h A9h has length 2, C3h & 1Fh = 3, and 3
        // << 6 | 29h = E9h.
        char32_t u = length == 1 ? char32_t{lead} : static_cast<char32_t>(lead & (0x7F >> length));
        for (int i = 1; i < length && at + std::size_t(i) < b.size(); ++i)
            u = u << 6 | static_cast<char32_t>(b[at + std::size_t(i)] & 0x3F);
        out.emplace_back(u, glyph);
        at += std::size_t(length);
    }
}

} // namespace

// The glyphs are blanked first, so a false return leaves them all empty. A file that cannot be
// opened leaves no bytes, which parsePsf refuses.
bool loadTextFont(const char* path, TextGlyphs& glyphs) {
    glyphs = {};
    Psf f;
    if (std::FILE* file = std::fopen(path, "rb")) {
        std::uint8_t chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) f.bytes.insert(f.bytes.end(), chunk, chunk + n);
        std::fclose(file);
    }
    if (!parsePsf(f)) return false;
    std::vector<std::pair<char32_t, std::size_t>> table;
    if (f.hasTable) glyphOfCharacter(f, table);
    for (int code = 0; code < 256; ++code) {
        std::size_t glyph = std::size_t(code);
        // Without table entries the font's own order is taken as the code page's: glyph n for code
        // n.
        if (!table.empty()) {
            const char32_t wanted = code == 0 ? U' ' : cp437ToUnicode(std::uint8_t(code));
            // glyphCount stands for "not found": such a code keeps its blank glyph, and the load
            // still succeeds.
            glyph = f.glyphCount;
            for (const auto& [u, g] : table) {
                if (u == wanted) { glyph = g; break; }
            }
        }
        if (glyph >= f.glyphCount) continue;
        std::memcpy(glyphs[std::size_t(code)].data(), &f.bytes[f.glyphsAt + glyph * f.glyphBytes], GlyphHeight);
    }
    return true;
}

// Rows follow each other at TextPixelWidth with no padding, so `pixels` must hold the full text
// screen.
void drawTextCells(const std::uint8_t* cells, const TextGlyphs& glyphs, PackColour pack, std::uint32_t* pixels) {
    for (int row = 0; row < TextRows; ++row) {
        for (int column = 0; column < TextColumns; ++column) {
            // Each cell is a character byte and then its attribute: row 1, column 2 of an
            // 80-column screen is at byte 164.
            const std::size_t cell = std::size_t(row * TextColumns + column) * 2;
            const auto& glyph = glyphs[cells[cell]];
            const std::uint8_t attribute = cells[cell + 1];
            const std::uint32_t fg = pack(vgaTextColour(attribute & 0x0F));
            // All four upper bits choose the background, so bit 7 gives a bright colour and not
            // blinking. Attribute 1Fh is colour 15 on colour 1.
            const std::uint32_t bg = pack(vgaTextColour(attribute >> 4));
            for (int y = 0; y < GlyphHeight; ++y) {
                std::uint32_t* line = pixels + (row * GlyphHeight + y) * TextPixelWidth + column * GlyphWidth;
                for (int x = 0; x < GlyphWidth; ++x) line[x] = (glyph[std::size_t(y)] & (0x80 >> x)) ? fg : bg;
            }
        }
    }
}

} // namespace platform
