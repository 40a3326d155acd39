// The show's 29 built-in pictures under their ids, and drawImage, which puts one into BackBuffer
// through the PCX blitter. The pictures' bytes are compiled in from assets/ at build time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace gfx {

// The pictures in storage order. IMG_18 carries the main palette, IMG_00 the portrait palette.
enum ImageId : std::uint8_t {
    IMG_00, IMG_01, IMG_02, IMG_03, IMG_04, IMG_05, IMG_06, IMG_07, IMG_08, IMG_09,
    IMG_10, IMG_11, IMG_12, IMG_13, IMG_14, IMG_15, IMG_16, IMG_17, IMG_18, IMG_19,
    IMG_20, IMG_21, IMG_22, IMG_23, IMG_24, IMG_25, IMG_26, IMG_27, IMG_28,
};

inline constexpr int ImageCount = 29;

// Each picture's complete PCX file, indexed by ImageId (defined in the generated source).
extern const std::array<std::span<const std::uint8_t>, ImageCount> ImageBank;

std::span<const std::uint8_t> imageBytes(ImageId id);

// Draws the picture into BackBuffer with its top-left corner at (x, y), colour 255 transparent;
// with paletteFlag 1 the picture's palette entries 0..254 are loaded into the DAC as well.
// Each picture is decoded at its first draw and kept for the draws after it.
void drawImage(ImageId id, std::uint16_t x, std::uint16_t y, std::uint8_t paletteFlag);

// Lets the decoded pictures go (a scene's entry: the next scene draws pictures of its own).
void forgetDecodedImages();

} // namespace gfx
