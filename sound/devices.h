// The sound kit's device drivers, one record of data and operations each, in the fixed order of
// SoundDeviceTable. Here every device but No Sound plays through the host's sound output.
#pragma once

#include "sound/timer.h"

#include <cstdint>

namespace sound {

// Bits of questionMask: which settings the setup dialog asks for this device.
inline constexpr std::uint16_t AskPort = 1 << 0;
inline constexpr std::uint16_t AskIrq = 1 << 1;
inline constexpr std::uint16_t AskDma = 1 << 2;
inline constexpr std::uint16_t AskMixingRate = 1 << 3;
inline constexpr std::uint16_t AskOutputMode = 1 << 4;

// Bits of modeMask and outputMode.
inline constexpr std::uint16_t ModeMono = 1 << 0;
inline constexpr std::uint16_t ModeStereo = 1 << 1;
inline constexpr std::uint16_t Mode8Bit = 1 << 2;
inline constexpr std::uint16_t Mode16Bit = 1 << 3;

struct SoundDevice {
    std::uint16_t questionMask;
    std::uint16_t port;
    std::uint8_t irq;
    std::uint8_t dma;
    std::uint16_t cardType; // from 1; 0 until detection has set it
    std::uint16_t cardTypeCount;
    std::uint16_t modeMask;
    const char* identification;
    const char* const* cardTypeNames; // cardTypeCount names
    std::uint16_t portCount;
    const std::uint16_t* ports; // portCount ports

    // Looks for the hardware: `found` 1 when present; may update port, irq, dma and cardType.
    std::uint16_t (*detect)(std::uint16_t& found);
    // Starts the device at the rate and mode (as far as it can do them), paused, its pulls taken
    // by the timer. 21 when the output does not open.
    std::uint16_t (*init)(Timer& timer, std::uint16_t mixingRate, std::uint16_t outputMode);
    // Stops and releases the device.
    std::uint16_t (*close)();
    // The timer starts or stops driving the device: its output runs.
    std::uint16_t (*startOutput)();
    std::uint16_t (*stopOutput)();
    std::uint16_t (*openChannels)(std::uint16_t count);
    std::uint16_t (*closeChannels)();

    // What init chose, and the channels open.
    std::uint16_t mixingRate;
    std::uint16_t outputMode;
    std::uint16_t channelsOpen;
};

inline constexpr int SoundDeviceCount = 5;
inline constexpr int GravisUltraSound = 0;
inline constexpr int ProAudioSpectrum = 1;
inline constexpr int WindowsSoundSystem = 2;
inline constexpr int SoundBlaster = 3;
inline constexpr int NoSound = 4;

extern SoundDevice SoundDeviceTable[SoundDeviceCount];

// Asks each device's detect in table order and answers the first present one's index in
// `found`. 21 when none is; a detect's error code is answered as it is.
std::uint16_t detectSoundDevice(std::int16_t& found);

// The rate the host output can play: a device's rate is kept within this range.
inline constexpr std::uint16_t LowestMixingRate = 4000;
inline constexpr std::uint16_t HighestMixingRate = 49170;

} // namespace sound
