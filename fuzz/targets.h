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
#include "sound/kit_state.h"
#include "sound/kit_testing.h"
#include "sound/s3m_check.h"
#include "setup/screen.h"
#include "tests/pcx_reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <unistd.h>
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
    // So must the picture decoded once and drawn from its spans.
    for (int i = 0; i < gfx::FrameBytes; ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    gfx::drawDecodedPcx(gfx::decodePcx(bytes), x, y, bytes, frame.get(), 0);
    if (std::memcmp(frame.get(), expected.data(), expected.size()) != 0) std::abort();
    return 0;
}

// The fuzz targets that read files do so in a folder of their own, entered once.
inline void enterFuzzFolder() {
    static const bool inTempDir = [] {
        char dir[] = "/tmp/vartelio-fuzz-XXXXXX";
        return mkdtemp(dir) && chdir(dir) == 0;
    }();
    if (!inTempDir) std::abort();
}

inline void writeFuzzFile(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) std::abort();
}

// Any bytes as a module, through the kit's S3M player: its loader's checks, its reading of every
// row's jumps, breaks and loops out of libxmp's patterns, and 600 ticks of play in which it
// steers libxmp from row to row.
inline int s3m(const std::uint8_t* data, std::size_t size) {
    enterFuzzFolder();
    writeFuzzFile("module.s3m", data, size);
    sound::Module* module = nullptr;
    if (sound::S3mPlayer.loadModule("module.s3m", nullptr, nullptr, module) != 0) return 0;
    sound::SoundDevice device = sound::SoundDeviceTable[4];
    device.mixingRate = 22050;
    device.outputMode = sound::ModeStereo | sound::Mode16Bit;
    auto* clock = new sound::SongClock;
    sound::PlayerState player;
    if (sound::S3mPlayer.start(player, &device, *clock) == 0) {
        if (sound::S3mPlayer.playModule(player, module) == 0) {
            std::uint64_t frames = 0;
            const std::uint8_t* samples = nullptr;
            std::uint32_t bytes = 0;
            for (int tick = 0; tick < 600 && sound::S3mPlayer.tick(&player, frames, samples, bytes) == 0; ++tick)
                frames += bytes / 4;
            sound::S3mPlayer.stopModule(player);
        }
        sound::S3mPlayer.stop(player);
    }
    delete clock;
    sound::S3mPlayer.freeModule(module);
    return 0;
}

// Any 14 bytes as MIDAS.CFG, read by the loader from a real file, then the kit started with them
// (device choice, refusals, the device's start), a few pulls of its output, and the close.
inline int config(const std::uint8_t* data, std::size_t size) {
    if (size < 14) return 0; // shorter files end the program with code 29, tested elsewhere
    enterFuzzFolder();
    writeFuzzFile("MIDAS.CFG", data, 14);
    platform::headless::reset();
    sound::resetSoundDevices();
    sound::setSoundDefaults();
    sound::loadSoundConfig("midas.cfg");
    if (sound::startSoundKit(sound::SoundConfig) == 0) {
        std::vector<std::uint8_t> out(4096 * 4);
        for (int pull = 0; pull < 3; ++pull) sound::serviceDevice(&sound::runningKit()->timer, out.data(), 4096, 0);
    }
    sound::closeSoundKit();
    return 0;
}

// Terminal bytes through the key decoder. The second half of the input says after which bytes the
// escape timeout strikes; every decoded key must be a code the dialog can be given.
inline int keys(const std::uint8_t* data, std::size_t size) {
    platform::KeyDecoder decoder;
    const std::size_t half = size / 2;
    for (std::size_t i = 0; i < half; ++i) {
        platform::decodeKeyByte(decoder, data[i]);
        if (data[half + i] & 1) platform::decodeKeyTimeout(decoder);
        std::uint16_t key = 0;
        while (platform::takeDecodedKey(decoder, key)) {
            const bool valid = (key >= 1 && key <= 255) || (key > 256 && key < 512) ||
                               key == platform::KeyInterrupt;
            if (!valid) std::abort();
        }
    }
    platform::decodeKeyTimeout(decoder);
    std::uint16_t key = 0;
    while (platform::takeDecodedKey(decoder, key)) {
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
