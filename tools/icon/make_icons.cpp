// The desktop icons, made from one of the show's own pictures at build time: the picture's opaque
// part cut out square (as the show's 4:3 screen shows it, its pixels 6/5 as tall as wide), each
// size averaged from 4x4 samples a pixel, its transparent colour left transparent, as RGBA PNG.
//   make_icons PICTURE_NUMBER OUTPUT_DIR SIZE...   (writes OUTPUT_DIR/SIZExSIZE/apps/vartelio.png)
#include "gfx/image_bank.h"
#include "gfx/pcx.h"
#include "platform/display.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t Transparent = 255;
constexpr double PixelAspect = 6.0 / 5.0; // height over width of a pixel on the 4:3 screen
constexpr int Samples = 4;                // per side of each icon pixel
constexpr double MarginShare = 0.04;      // of the square's side, on each side

bool writeRgbaPng(const std::string& path, int size, const std::vector<std::uint8_t>& rgba) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < size; ++y) png_write_row(png, &rgba[std::size_t(y) * std::size_t(size) * 4]);
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_icons PICTURE_NUMBER OUTPUT_DIR SIZE...\n");
        return 2;
    }
    const int number = std::atoi(argv[1]);
    if (number < 0 || number >= int(gfx::ImageCount)) return 2;
    const auto picture = gfx::imageBytes(gfx::ImageId(number));
    std::vector<std::uint8_t> frame(platform::ScreenBytes, Transparent);
    gfx::blitPcx(0, 0, picture, frame.data(), 0);
    // The palette stored after the pixel data: 0Ch, then 256 x (r, g, b) in 8 bits.
    if (picture.size() < 769 || picture[picture.size() - 769] != 0x0C) return 1;
    const std::uint8_t* palette = &picture[picture.size() - 768];

    int left = platform::ScreenWidth, top = platform::ScreenHeight, right = -1, bottom = -1;
    for (int y = 0; y < platform::ScreenHeight; ++y) {
        for (int x = 0; x < platform::ScreenWidth; ++x) {
            if (frame[std::size_t(y * platform::ScreenWidth + x)] == Transparent) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return 1;
    // The square in screen units (one unit a pixel's width), centred on the opaque part.
    const double width = right - left + 1, height = (bottom - top + 1) * PixelAspect;
    const double side = std::max(width, height) / (1 - 2 * MarginShare);
    const double centreX = left + width / 2, centreY = top * PixelAspect + height / 2;

    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) return 2;
        std::vector<std::uint8_t> rgba(std::size_t(size) * std::size_t(size) * 4);
        for (int v = 0; v < size; ++v) {
            for (int u = 0; u < size; ++u) {
                double sum[4] = {};
                for (int sv = 0; sv < Samples; ++sv) {
                    for (int su = 0; su < Samples; ++su) {
                        const double sx = centreX + ((u + (su + 0.5) / Samples) / size - 0.5) * side;
                        const double sy = (centreY + ((v + (sv + 0.5) / Samples) / size - 0.5) * side) / PixelAspect;
                        const int x = int(sx), y = int(sy);
                        if (sx < 0 || sy < 0 || x >= platform::ScreenWidth || y >= platform::ScreenHeight) continue;
                        const std::uint8_t index = frame[std::size_t(y * platform::ScreenWidth + x)];
                        if (index == Transparent) continue;
                        for (int c = 0; c < 3; ++c) sum[c] += palette[index * 3 + c];
                        sum[3] += 1;
                    }
                }
                std::uint8_t* out = &rgba[(std::size_t(v) * std::size_t(size) + std::size_t(u)) * 4];
                for (int c = 0; c < 3; ++c) out[c] = sum[3] > 0 ? std::uint8_t(sum[c] / sum[3] + 0.5) : 0;
                out[3] = std::uint8_t(sum[3] * 255 / (Samples * Samples) + 0.5);
            }
        }
        const std::filesystem::path folder = std::filesystem::path(argv[2]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(folder);
        if (!writeRgbaPng((folder / "vartelio.png").string(), size, rgba)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", (folder / "vartelio.png").string().c_str());
            return 1;
        }
    }
    return 0;
}
