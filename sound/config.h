// The seven sound settings, their defaults, and MIDAS.CFG: the settings as seven little-endian
// 16-bit words in field order, 14 bytes with no header.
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

// Zero at program start; the defaults only from setSoundDefaults.
extern SoundSettings SoundConfig;

inline constexpr std::uint16_t KeepDeviceValue = 0xFFFF;
inline constexpr SoundSettings SoundDefaults = {-1, -1, KeepDeviceValue, KeepDeviceValue, KeepDeviceValue, 44100, 0};

// `exists` becomes 1 when the file opens for reading, else 0; answers 0 always.
std::uint16_t fileExists(const char* name, std::uint16_t& exists);

// SoundConfig to its defaults, the kit's settings reset, its record of started stages cleared.
void setSoundDefaults();

// Read or write the file; every failure ends the program through soundErrorExit.
void loadSoundConfig(const char* name);
void saveSoundConfig(const char* name);

// SoundConfig back to all zero, as at program start (tests).
void resetSoundConfig();

} // namespace sound
