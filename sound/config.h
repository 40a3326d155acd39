// The seven sound settings, their defaults, and MIDAS.CFG: the settings as seven little-endian
// 16-bit words in field order, 14 bytes with no header. The settings travel as a value from the
// file (or the setup dialog) to the kit's start.
#pragma once

#include <cstdint>

namespace sound {

struct SoundSettings {
    std::int16_t deviceNumber;  // index into SoundDeviceTable; -1: find the device at start
    std::int16_t cardType;      // card model from 1; -1: the device's own
    std::uint16_t port;         // FFFFh: the device's own
    std::uint16_t irq;          // low byte reaches the device; FFFFh: the device's own
    std::uint16_t dma;          // low byte reaches the device; FFFFh: the device's own
    std::uint16_t mixingRate;   // Hz
    std::uint16_t outputMode;   // bits: 0 mono, 1 stereo, 2 8-bit, 3 16-bit; 0 the device's best
};

// The settings of this run: zero at program start, filled by the setup dialog on a first run,
// then the defaults and the file's words over them in startMusic.
extern SoundSettings SoundConfig;

inline constexpr std::uint16_t KeepDeviceValue = 0xFFFF;
inline constexpr SoundSettings SoundDefaults = {-1, -1, KeepDeviceValue, KeepDeviceValue, KeepDeviceValue, 44100, 0};

// The file's name as the setup writes it and names it to the user; every open finds it whatever
// the case of the name on disk.
inline constexpr const char* ConfigFileName = "MIDAS.CFG";

// `exists` becomes 1 when the file opens for reading, else 0; answers 0 always.
std::uint16_t fileExists(const char* name, std::uint16_t& exists);

// The file's seven words into `settings`, field by field in file order: after a failure the words
// read before it are in place. Answers the failing step's code.
std::uint16_t readSoundSettings(const char* name, SoundSettings& settings);
// The seven words of `settings` into the file; a failure leaves no file of its own.
std::uint16_t writeSoundSettings(const char* name, const SoundSettings& settings);

} // namespace sound
