// The RIFF/WAVE layout: a 44-byte header (RIFF, fmt with PCM format 1, data), little-endian.
// Written straight to the file descriptor, so that a failed write says exactly what is on disk.
#include "tools/capture/wav.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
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

// Writes all the bytes at the file's offset; answers how many made it, errno set when not all.
std::size_t writeAll(int fd, const std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            break;
        }
        done += std::size_t(n);
    }
    return done;
}

std::uint16_t blockAlign(const WavFile& wav) { return std::uint16_t(wav.channels * 2); }

} // namespace

bool openWav(WavFile& wav, const std::string& path, std::uint32_t rate, std::uint16_t channels) {
    wav = WavFile{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), rate, channels, 0, 0, {}, {}};
    if (wav.fd < 0) {
        wav.problem = std::strerror(errno);
        return false;
    }
    const auto h = header(rate, channels, 0);
    if (writeAll(wav.fd, h.data(), h.size()) == h.size()) return true;
    wav.problem = std::strerror(errno);
    return false;
}

namespace {

// The sound is handed to the file in pieces of this size or more: one system call for about a
// third of a second of 44.1 kHz stereo instead of one a frame.
constexpr std::size_t WritePiece = 64 * 1024;

// Writes what is pending; dataBytes and frames count what made it.
bool flushPending(WavFile& wav) {
    if (wav.pending.empty()) return true;
    const std::size_t written = writeAll(wav.fd, wav.pending.data(), wav.pending.size());
    const bool whole = written == wav.pending.size();
    if (!whole) wav.problem = std::strerror(errno);
    wav.dataBytes += written;
    wav.frames = wav.dataBytes / blockAlign(wav);
    wav.pending.clear();
    return whole;
}

} // namespace

bool appendWav(WavFile& wav, const std::int16_t* samples, std::size_t frames) {
    if (wav.fd < 0) return false;
    if (wav.dataBytes + wav.pending.size() + std::uint64_t(frames) * blockAlign(wav) > WavMaxDataBytes) {
        wav.problem = "a WAV file holds at most 4 GiB of sound";
        return false;
    }
    const std::size_t count = frames * wav.channels;
    if (wav.pending.capacity() < WritePiece + count * 2) wav.pending.reserve(WritePiece + count * 2);
    if constexpr (std::endian::native == std::endian::little) {
        // The samples in memory are already the file's little-endian bytes.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples);
        wav.pending.insert(wav.pending.end(), bytes, bytes + count * 2);
    } else {
        const std::size_t at = wav.pending.size();
        wav.pending.resize(at + count * 2);
        for (std::size_t i = 0; i < count; ++i) put16(wav.pending.data() + at + i * 2, std::uint16_t(samples[i]));
    }
    wav.frames = (wav.dataBytes + wav.pending.size()) / blockAlign(wav);
    return wav.pending.size() < WritePiece || flushPending(wav);
}

bool closeWav(WavFile& wav, std::uint64_t keepFrames) {
    if (wav.fd < 0) return false;
    bool ok = true;
    auto failed = [&] {
        if (ok) wav.problem = std::strerror(errno);
        ok = false;
    };
    if (!flushPending(wav)) failed();
    // A part of a frame left by a failed write goes, and so does what lies past keepFrames.
    wav.frames = std::min(wav.frames, keepFrames);
    const std::uint64_t dataBytes = wav.frames * blockAlign(wav);
    if (dataBytes != wav.dataBytes && ::ftruncate(wav.fd, off_t(HeaderBytes + dataBytes)) != 0) failed();
    wav.dataBytes = dataBytes;
    const auto h = header(wav.rate, wav.channels, std::uint32_t(dataBytes));
    if (::lseek(wav.fd, 0, SEEK_SET) != 0 || writeAll(wav.fd, h.data(), h.size()) != h.size()) failed();
    if (::close(wav.fd) != 0) failed();
    wav.fd = -1;
    return ok;
}

} // namespace capture
