// The image bank's lookup and drawImage: an id to its PCX bytes, and the bytes to the blitter.
// The bytes themselves live in the source generated from assets/ (ImageBank).
#include "gfx/image_bank.h"

#include "gfx/frame.h"
#include "gfx/pcx.h"

namespace gfx {

std::span<const std::uint8_t> imageBytes(ImageId id) {
    return ImageBank[id];
}

void drawImage(ImageId id, std::uint16_t x, std::uint16_t y, std::uint8_t paletteFlag) {
    if (noteDryDraw(id, x, y, paletteFlag)) return;
    blitPcx(x, y, imageBytes(id), BackBuffer, paletteFlag);
}

} // namespace gfx
