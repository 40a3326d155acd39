// Test folders holding what the show reads from its current directory: a MIDAS.CFG and a small
// vartelio.s3m made by the S3M writer. Each test gets a fresh folder under the temp directory.
#pragma once

#include "tools/s3m/s3m_writer.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace testfiles {

// The folders this process made, each with the process that made it: a test's child process
// inherits the list, and removes at its exit only what it made itself.
struct MadeFolder {
    std::filesystem::path path;
    pid_t maker;
};
inline std::vector<MadeFolder>& madeFolders() {
    static std::vector<MadeFolder> folders;
    return folders;
}
inline void removeOwnFolders() {
    std::error_code ignored;
    for (const MadeFolder& folder : madeFolders()) {
        if (folder.maker == getpid()) std::filesystem::remove_all(folder.path, ignored);
    }
}

// Makes a fresh empty folder and makes it the current directory; answers its path. It is removed
// at the end of the process that made it.
inline std::filesystem::path enterFreshFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vartelio-test-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    if (!made || chdir(made) != 0) std::abort();
    // The list exists before the handler is registered, so it is destroyed only after it ran.
    madeFolders().push_back({made, getpid()});
    static const bool registered = [] { return std::atexit(removeOwnFolders) == 0; }();
    (void)registered;
    return made;
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The seven settings as the file holds them.
inline std::vector<std::uint8_t> configBytes(std::int16_t device, std::int16_t cardType, std::uint16_t port,
                                             std::uint16_t irq, std::uint16_t dma, std::uint16_t rate,
                                             std::uint16_t mode) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t word : {std::uint16_t(device), std::uint16_t(cardType), port, irq, dma, rate, mode}) {
        bytes.push_back(std::uint8_t(word & 0xFF));
        bytes.push_back(std::uint8_t(word >> 8));
    }
    return bytes;
}

// A short ramp instrument that loops, so notes sound for as long as they are held.
inline s3m::Instrument rampInstrument() {
    s3m::Instrument ins;
    ins.name = "ramp";
    for (int i = 0; i < 256; ++i) ins.data.push_back(std::int8_t(i - 128));
    ins.loop = true;
    ins.loopStart = 0;
    ins.loopEnd = 256;
    return ins;
}

// A module of `patterns` empty patterns played in `orders`, one instrument, speed 6, tempo 125.
inline s3m::Module songOf(int patterns, std::vector<std::uint8_t> orders) {
    s3m::Module m;
    m.name = "fixture";
    m.channels = 2;
    m.orders = std::move(orders);
    m.patterns.resize(std::size_t(patterns));
    m.instruments.push_back(rampInstrument());
    return m;
}

// The files of a plain run: No Sound (or `device`), and a two-pattern song with a note a row.
inline void writeShowFiles(std::int16_t device = 4) {
    auto m = songOf(2, {0, 1});
    for (auto& pattern : m.patterns)
        for (int row = 0; row < s3m::RowsPerPattern; row += 4) pattern.at(row, 0) = {s3m::note(4, row % 12), 1, 64, 0, 0};
    writeBytes("vartelio.s3m", s3m::write(m));
    writeBytes("MIDAS.CFG", device == 4 ? configBytes(4, 1, 0, 0, 0, 0, 0)
                                        : configBytes(device, -1, 0xFFFF, 0xFFFF, 0xFFFF, 44100, 10));
}

} // namespace testfiles
