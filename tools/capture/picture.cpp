// PNG output of the capture's pictures; the screen's conversions are the platform's
// (platform/common/screen_picture.h), shared with the window's screenshots.
#include "tools/capture/picture.h"

#include "platform/display.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace capture {

namespace {

// Encodes pictures as PNG in memory, writes the bytes to files and reads indexed PNGs back. Both
// encoders pass through encodePng to encodeInto, where libpng hands its output to this function,
// which appends it to the vector set as the io pointer. A failed encoding comes out as an empty
// vector, which writeFile refuses with EINVAL, so the error reaches the caller as an errno value
// without a file being touched.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Given in place of null, for which libpng would use its own flush and take the io pointer for a
// FILE*.
void flushNothing(png_structp) {}

// libpng reports errors through longjmp; with memory as the output the only such error is running
// out of it. The bytes live in the caller's frame, so the jump leaves nothing of this frame in use.
bool encodeInto(std::vector<std::uint8_t>& out, int width, int height, int colourType, const std::uint8_t* rows,
                std::size_t rowBytes, const std::uint8_t* palette, int compression, RgbRows packing) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // setjmp returns 0 when it is set and nonzero when libpng jumps back, so this one branch
    // cleans up after a failed creation and after any later error. It has to stand before the
    // calls that can fail.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_compression_level(png, compression);
    const bool plain = colourType == PNG_COLOR_TYPE_PALETTE || packing == RgbRows::Plain;
    // Z_RLE looks only for runs of one repeated byte, which is quick. "Sub" makes such runs from
    // flat colour: pixels 10 20 30, 10 20 30 become 10 20 30, 0 0 0. Indexed pictures come with
    // the default packing and take this path too, their runs being equal indices.
    if (compression <= 3 && packing == RgbRows::Sub) png_set_compression_strategy(png, Z_RLE);
    // Indexed pixels gain nothing from row filters; RGB frames do from the cheap "sub".
    png_set_filter(png, 0, plain ? PNG_FILTER_NONE : PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    if (palette) {
        for (int i = 0; i < 256; ++i) entries[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
        png_set_PLTE(png, info, entries, 256);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rows + std::size_t(y) * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// No bytes when the encoder failed.
std::vector<std::uint8_t> encodePng(int width, int height, int colourType, const std::uint8_t* rows,
                                    std::size_t rowBytes, const std::uint8_t* palette, int compression,
                                    RgbRows packing = RgbRows::Sub) {
    std::vector<std::uint8_t> out;
    // A first guess of half the raw size, 32,000 bytes for an indexed 320 x 200 screen; the vector
    // grows if that is too little.
    out.reserve(std::size_t(height) * rowBytes / 2);
    // Bytes appended before the error are thrown away, so that a part of a PNG cannot pass for a
    // whole one.
    if (!encodeInto(out, width, height, colourType, rows, rowBytes, palette, compression, packing)) out.clear();
    return out;
}

} // namespace

std::vector<std::uint8_t> encodeIndexedPng(int width, int height, const std::uint8_t* pixels,
                                           const std::uint8_t palette[768], int compression) {
    return encodePng(width, height, PNG_COLOR_TYPE_PALETTE, pixels, std::size_t(width), palette, compression);
}

std::vector<std::uint8_t> encodeRgbPng(const RgbImage& image, int compression, RgbRows packing) {
    return encodePng(image.width, image.height, PNG_COLOR_TYPE_RGB, image.rgb.data(), std::size_t(image.width) * 3,
                     nullptr, compression, packing);
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, int* error) {
    int code = bytes.empty() ? EINVAL : 0;
    if (code == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            code = errno;
        } else {
            // One write may take fewer bytes than asked, so the loop goes on from where it
            // stopped. A signal that arrives before any byte is written gives EINTR, and the same
            // piece is tried again.
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    // A write of 0 bytes sets no errno; it is reported as EIO, since trying again
                    // could loop for ever.
                    code = n == 0 ? EIO : errno;
                    break;
                }
                done += std::size_t(n);
            }
            // Some file systems report a failed write only at close. An earlier error is kept,
            // being the first cause.
            if (::close(fd) != 0 && code == 0) code = errno;
            // No half-written picture stays behind under a name that looks complete.
            if (code != 0) ::unlink(path.c_str());
        }
    }
    if (error) *error = code;
    return code == 0;
}

bool writeCopy(const std::string& original, const std::string& path, const std::vector<std::uint8_t>& bytes,
               int* error) {
#ifndef _WIN32
    // A link is made whole or not at all; where the file system has none, the bytes are written.
    if (::link(original.c_str(), path.c_str()) == 0) {
        if (error) *error = 0;
        return true;
    }
    // These codes mean that links are not to be had here, or that the original has as many as it
    // can carry (EMLINK), so a full copy is made. Others, such as EEXIST for a name already taken,
    // are returned as failures.
    if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOTSUP && errno != ENOSYS) {
        if (error) *error = errno;
        return false;
    }
#else
    (void)original;
#endif
    return writeFile(path, bytes, error);
}

bool writeIndexedPng(const std::string& path, int width, int height, const std::uint8_t* pixels,
                     const std::uint8_t palette[768], int compression, int* error) {
    return writeFile(path, encodeIndexedPng(width, height, pixels, palette, compression), error);
}

bool writeRgbPng(const std::string& path, const RgbImage& image, int compression, int* error, RgbRows packing) {
    return writeFile(path, encodeRgbPng(image, compression, packing), error);
}

bool readIndexedPng(const std::string& path, IndexedImage& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Volatile because it is changed after setjmp and read after a possible longjmp, when an
    // ordinary local would have no certain value.
    volatile bool read = false;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        png_colorp entries = nullptr;
        int count = 0;
        // Only 8-bit palette pictures are accepted, one byte a pixel as encodeIndexedPng writes
        // them; for others the result is false and `out` keeps what it held.
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
            png_get_PLTE(png, info, &entries, &count)) {
            out.width = int(png_get_image_width(png, info));
            out.height = int(png_get_image_height(png, info));
            out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
            png_bytepp rows = png_get_rows(png, info);
            for (int y = 0; y < out.height; ++y)
                std::copy_n(rows[y], out.width, out.pixels.begin() + long(y) * out.width);
            // A file's palette may be shorter than 256 colours: with 16 entries, 0 to 15 are
            // filled below and 16 to 255 stay black.
            std::fill(std::begin(out.palette), std::end(out.palette), std::uint8_t(0));
            for (int i = 0; i < count && i < 256; ++i) {
                out.palette[i * 3] = entries[i].red;
                out.palette[i * 3 + 1] = entries[i].green;
                out.palette[i * 3 + 2] = entries[i].blue;
            }
            read = true;
        }
    }
    // This frees the rows and palette that libpng owns, which is why both were copied into `out`
    // first.
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return read;
}

} // namespace capture
