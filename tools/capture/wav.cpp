// The RIFF/WAVE layout: a 44-byte header (RIFF, fmt with PCM format 1, data), little-endian.
#include "tools/capture/wav.h"

#include <algorithm>
#include <array>

#include <unistd.h>

namespace capture {
namespace {

constexpr std::uint32_t HeaderBytes = 44;

void put16(std::uint8_t* at, std::uint32_t value) {
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

std::array<std::uint8_t, HeaderBytes> header(std::uint32_t rate, std::uint16_t channels, std::uint32_t dataBytes) {
    std::array<std::uint8_t, HeaderBytes> h{};
    const std::uint16_t blockAlign = std::uint16_t(channels * 2);
    std::copy_n("RIFF", 4, h.begin());
    put32(&h[4], 36 + dataBytes);
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    put32(&h[16], 16);
    put16(&h[20], 1);
    put16(&h[22], channels);
    put32(&h[24], rate);
    put32(&h[28], rate * blockAlign);
    put16(&h[32], blockAlign);
    put16(&h[34], 16);
    std::copy_n("data", 4, h.begin() + 36);
    put32(&h[40], dataBytes);
    return h;
}

} // namespace

bool openWav(WavFile& wav, const std::string& path, std::uint32_t rate, std::uint16_t channels) {
    wav = WavFile{std::fopen(path.c_str(), "wb"), rate, channels, 0};
    if (!wav.file) return false;
    const auto h = header(rate, channels, 0);
    return std::fwrite(h.data(), 1, h.size(), wav.file) == h.size();
}

bool appendWav(WavFile& wav, const std::int16_t* samples, std::size_t frames) {
    if (!wav.file) return false;
    const std::size_t count = frames * wav.channels;
    std::uint8_t buffer[4096];
    std::size_t done = 0;
    while (done < count) {
        std::size_t n = 0;
        for (; n + 2 <= sizeof buffer && done < count; n += 2, ++done) put16(buffer + n, std::uint16_t(samples[done]));
        if (std::fwrite(buffer, 1, n, wav.file) != n) return false;
    }
    wav.frames += frames;
    return true;
}

bool closeWav(WavFile& wav, std::uint64_t keepFrames) {
    if (!wav.file) return false;
    bool ok = std::fflush(wav.file) == 0;
    if (keepFrames < wav.frames) {
        wav.frames = keepFrames;
        ok = ::ftruncate(::fileno(wav.file), off_t(HeaderBytes + wav.frames * wav.channels * 2)) == 0 && ok;
    }
    const std::uint64_t dataBytes = wav.frames * wav.channels * 2;
    const auto h = header(wav.rate, wav.channels, std::uint32_t(dataBytes));
    ok = dataBytes <= 0xFFFFFFFFull - 36 && ok;
    ok = std::fseek(wav.file, 0, SEEK_SET) == 0 && ok;
    ok = std::fwrite(h.data(), 1, h.size(), wav.file) == h.size() && ok;
    ok = std::fclose(wav.file) == 0 && ok;
    wav.file = nullptr;
    return ok;
}

} // namespace capture
