// Screens as pictures for the capture tool: what the screen shows (video memory seen through the
// DAC) as 8-bit RGB, the aspect-correct 4:3 enlargement, and PNG files written with libpng.
#pragma once

#include "platform/common/screen_picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

// The screen's conversions, as the platform makes them for the window's screenshots too.
using RgbImage = platform::RgbPicture;
using platform::dacToPalette;
using platform::screenToAspect;
using platform::screenToRgb;

// How an RGB picture's rows are packed. Sub, for the frames: each row through the "sub" filter,
// and levels up to 3 with zlib's run-length strategy, which is the fastest and on the frames
// about as small as the default. Plain, for pictures made of whole 256-colour screens (the
// contact sheet): the rows unfiltered and zlib's own strategy, which finds the pixels' exact
// repeats; at any one level that is smaller than the sub filter, and faster.
enum class RgbRows { Sub, Plain };

// PNG files in memory; compression 0 (none) to 9 (best). Indexed rows are never filtered, and
// levels up to 3 use zlib's run-length strategy.
std::vector<std::uint8_t> encodeIndexedPng(int width, int height, const std::uint8_t* pixels,
                                           const std::uint8_t palette[768], int compression);
std::vector<std::uint8_t> encodeRgbPng(const RgbImage& image, int compression, RgbRows packing = RgbRows::Sub);

// The same written to a file; false when the file cannot be written, with errno's code in
// `error` when one is given. A file that could not be written whole is removed.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, int* error = nullptr);
// A second file of the same bytes as original (written by writeFile): a hard link to it where the
// file system has them, one system call and no second copy of the data; otherwise written.
bool writeCopy(const std::string& original, const std::string& path, const std::vector<std::uint8_t>& bytes,
               int* error = nullptr);
bool writeIndexedPng(const std::string& path, int width, int height, const std::uint8_t* pixels,
                     const std::uint8_t palette[768], int compression, int* error = nullptr);
bool writeRgbPng(const std::string& path, const RgbImage& image, int compression, int* error = nullptr,
                 RgbRows packing = RgbRows::Sub);

// An 8-bit indexed PNG as stored: its pixel indices and its palette (unused entries black).
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t palette[768] = {};
};
bool readIndexedPng(const std::string& path, IndexedImage& out);

} // namespace capture
