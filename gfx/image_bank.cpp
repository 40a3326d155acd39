// The image bank's lookup and drawImage: an id to its PCX bytes, decoded at its first draw and
// kept until the scene ends, so a scene's frames copy its pictures instead of decoding them.
// The bytes themselves live in the source generated from assets/ (ImageBank).
#include "gfx/image_bank.h"

#include "gfx/frame.h"
#include "gfx/pcx.h"

#include <optional>

namespace gfx {
namespace {

// The pictures the scene has drawn so far, decoded; only the main loop touches them.
struct DecodedBank {
    std::array<std::optional<DecodedPcx>, ImageCount> pictures;
};
DecodedBank decodedBank;

} // namespace

std::span<const std::uint8_t> imageBytes(ImageId id) {
    return ImageBank[id];
}

void drawImage(ImageId id, std::uint16_t x, std::uint16_t y, std::uint8_t paletteFlag) {
    if (noteDryDraw(id, x, y, paletteFlag)) return;
    std::optional<DecodedPcx>& decoded = decodedBank.pictures[id];
    if (!decoded) decoded = decodePcx(imageBytes(id));
    drawDecodedPcx(*decoded, x, y, imageBytes(id), BackBuffer, paletteFlag);
}

void forgetDecodedImages() {
    for (std::optional<DecodedPcx>& decoded : decodedBank.pictures) decoded.reset();
}

} // namespace gfx
