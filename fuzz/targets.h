// The bodies of the fuzz targets, shared by the libFuzzer programs and the regression test that
// replays the seed corpus and every crash once found.
#pragma once

#include "gfx/frame.h"
#include "gfx/pcx.h"
#include "platform/headless/controls.h"
#include "platform/terminal/key_decoder.h"
#include "platform/textscreen.h"
#include "sound/config.h"
#include "sound/devices.h"
#include "sound/kit.h"
#include "sound/s3m_check.h"
#include "setup/screen.h"
#include "tests/pcx_reference.h"

#include <xmp.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace fuzz {

// Two bytes of x, two of y, one palette flag, then the picture. The frame and the picture each sit
// in a heap block of exactly their size, so the sanitizer sees any byte read or written outside;
// the frame drawn must match the plain reference decoder's.
inline int pcx(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const auto x = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const auto y = static_cast<std::uint16_t>(data[2] | data[3] << 8);
    const std::uint8_t flag = data[4] & 1;
    const std::size_t pictureBytes = size - 5;
    auto picture = std::make_unique<std::uint8_t[]>(pictureBytes ? pictureBytes : 1);
    std::memcpy(picture.get(), data + 5, pictureBytes);
    auto frame = std::make_unique<std::uint8_t[]>(gfx::FrameBytes);
    for (int i = 0; i < gfx::FrameBytes; ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    std::vector<std::uint8_t> expected(frame.get(), frame.get() + gfx::FrameBytes);
    const std::span<const std::uint8_t> bytes(picture.get(), pictureBytes);
    gfx::blitPcx(x, y, bytes, frame.get(), flag);
    // The quick paths must leave the frame exactly as the plain decoder does.
    pcxref::decode(x, y, bytes, expected.data());
    if (std::memcmp(frame.get(), expected.data(), expected.size()) != 0) std::abort();
    return 0;
}

// The loader's checks on any bytes; what passes them is loaded by the player library from memory
// and played for 300 ticks.
inline int s3m(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    if (sound::checkS3m(bytes) != 0) return 0;
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, bytes.data(), long(bytes.size())) == 0) {
        if (xmp_start_player(context, 22050, 0) == 0) {
            for (int tick = 0; tick < 300 && xmp_play_frame(context) == 0; ++tick) {
            }
            xmp_end_player(context);
        }
        xmp_release_module(context);
    }
    xmp_free_context(context);
    return 0;
}

// Any 14 bytes as MIDAS.CFG, read by the loader from a real file, then the kit started with them
// (device choice, refusals, the device's start), a few pulls of its output, and the close.
inline int config(const std::uint8_t* data, std::size_t size) {
    if (size < 14) return 0; // shorter files end the program with code 29, tested elsewhere
    static const bool inTempDir = [] {
        char dir[] = "/tmp/vartelio-fuzz-XXXXXX";
        return mkdtemp(dir) && chdir(dir) == 0;
    }();
    if (!inTempDir) std::abort();
    std::FILE* file = std::fopen("MIDAS.CFG", "wb");
    if (!file || std::fwrite(data, 1, 14, file) != 14 || std::fclose(file) != 0) std::abort();
    platform::headless::reset();
    sound::resetSoundDevices();
    sound::setSoundDefaults();
    sound::loadSoundConfig("midas.cfg");
    if (sound::startSoundKit() == 0) {
        std::vector<std::uint8_t> out(4096 * 4);
        for (int pull = 0; pull < 3; ++pull) sound::serviceDevice(nullptr, out.data(), 4096, 0);
    }
    sound::closeSoundKit();
    return 0;
}

// Terminal bytes through the key decoder. The second half of the input says after which bytes the
// escape timeout strikes; every decoded key must be a code the dialog can be given.
inline int keys(const std::uint8_t* data, std::size_t size) {
    platform::resetKeyDecoder();
    const std::size_t half = size / 2;
    for (std::size_t i = 0; i < half; ++i) {
        platform::decodeKeyByte(data[i]);
        if (data[half + i] & 1) platform::decodeKeyTimeout();
        std::uint16_t key = 0;
        while (platform::takeDecodedKey(key)) {
            const bool valid = (key >= 1 && key <= 255) || (key > 256 && key < 512) ||
                               key == platform::KeyInterrupt;
            if (!valid) std::abort();
        }
    }
    platform::decodeKeyTimeout();
    std::uint16_t key = 0;
    while (platform::takeDecodedKey(key)) {
    }
    return 0;
}

// A drawing string of any bytes (zero-terminated, in a block of exactly its size) drawn from a
// start cell on the screen; nothing may be read past its end or written outside text memory.
inline int drawing(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int x = 1 + data[0] % platform::TextColumns;
    const int y = 1 + data[1] % platform::TextRows;
    auto text = std::make_unique<std::uint8_t[]>(size - 1);
    std::memcpy(text.get(), data + 2, size - 2);
    text[size - 2] = 0;
    setup::writeCoded(x, y, text.get());
    return 0;
}

} // namespace fuzz
