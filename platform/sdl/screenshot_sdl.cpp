// F12's screenshots in the window build: the picture the window shows, as PNG files in the
// user's pictures folder, written with libpng's simple API.
#include "platform/common/pictures_folder.h"
#include "platform/common/screen_picture.h"
#include "platform/common/vga_state.h"
#include "platform/player.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

// The capture's 4:3 enlargement at three times the width: 960 x 720.
constexpr int ScreenshotScale = 3;

bool writePng(const std::filesystem::path& path, const RgbPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_file(&image, path.string().c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

} // namespace

Screenshot saveScreenshot(const std::string& name) {
    const std::string folder = picturesFolder(pictureSources());
    if (folder.empty()) return {false, "no pictures folder (neither XDG_PICTURES_DIR nor HOME is set)"};
    const std::filesystem::path dir = std::filesystem::path(folder) / "vartelio";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return {false, dir.string() + ": " + error.message()};
    RgbPicture wide, flat;
    screenToAspect(vga::memory().data(), vga::dac().data(), ScreenshotScale, wide);
    screenToRgb(vga::memory().data(), vga::dac().data(), flat);
    errno = 0;
    if (!writePng(dir / (name + ".png"), wide) || !writePng(dir / (name + "-320x200.png"), flat)) {
        const std::string why = errno ? std::strerror(errno) : "the file cannot be written";
        return {false, dir.string() + ": " + why};
    }
    return {true, dir.string()};
}

} // namespace platform
