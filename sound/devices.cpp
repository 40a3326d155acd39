// The five device records. Sound Blaster stands for the host's sound output and is the one that
// detection finds; Gravis UltraSound, Pro Audio Spectrum and Windows Sound System are never found
// (there is no such hardware) but play through the host output when chosen; No Sound plays
// nothing and still asks for samples at its pace, so the player keeps time.
#include "sound/devices.h"

#include "platform/audio.h"
#include "sound/errors.h"

#include <array>
#include <iterator>

namespace sound {
namespace {

constexpr const char* GravisNames[] = {"Gravis UltraSound (GF1 hardware mixing)"};
constexpr const char* SpectrumNames[] = {"Pro Audio Spectrum", "Pro Audio Spectrum plus", "Pro Audio Spectrum 16"};
constexpr const char* WindowsNames[] = {"Windows Sound System (Crystal/Analog CODEC)"};
constexpr const char* BlasterNames[] = {"Sound Blaster 1.0 or clone (DSP v1.xx)", "Sound Blaster 1.5 (DSP v2.00)",
                                        "Sound Blaster 2.0 (DSP v2.01)", "Sound Blaster Pro (DSP v3.xx)",
                                        "Sound Blaster 16 (DSP v4.00+)"};
constexpr const char* NoSoundNames[] = {"No Sound"};

constexpr std::uint16_t GravisPorts[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
constexpr std::uint16_t SpectrumPorts[] = {0x388, 0x384, 0x38C, 0x288};
constexpr std::uint16_t WindowsPorts[] = {0x530, 0x604, 0xE80, 0xF40};
constexpr std::uint16_t BlasterPorts[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};

// What each device does on this platform.
struct DeviceBehaviour {
    platform::AudioSink sink;
    bool detectable;         // detect looks at the host output
    std::uint16_t ownRate;   // the rate it mixes at when it does not take the configured one
};
constexpr std::array<DeviceBehaviour, SoundDeviceCount> Behaviours = {{
    {platform::AudioSink::Host, false, 44100},  // GUS: hardware mixing at its own rate
    {platform::AudioSink::Host, false, 0},
    {platform::AudioSink::Host, false, 0},
    {platform::AudioSink::Host, true, 0},
    {platform::AudioSink::Silent, false, 8000}, // No Sound: a slow, cheap clock
}};

// What detection of the host output sets on the Sound Blaster record: a Sound Blaster 16.
constexpr std::uint16_t FoundPort = 0x220;
constexpr std::uint8_t FoundIrq = 5;
constexpr std::uint8_t FoundDma = 1;
constexpr std::uint16_t FoundCardType = 5;

template <int N> std::uint16_t detect(std::uint16_t& found) {
    SoundDevice& device = SoundDeviceTable[N];
    if (N == NoSound) {
        found = 1;
    } else if (Behaviours[N].detectable && platform::hostAudioAvailable()) {
        found = 1;
        device.port = FoundPort;
        device.irq = FoundIrq;
        device.dma = FoundDma;
        device.cardType = FoundCardType;
    } else {
        found = 0;
    }
    return ErrorNone;
}

// The mode the device plays for a requested one: the requested bits it can do, and its best
// (stereo, 16-bit) where the request names none it can do.
std::uint16_t resolveMode(std::uint16_t requested, std::uint16_t modeMask) {
    const std::uint16_t usable = requested & modeMask;
    std::uint16_t mode = 0;
    if (usable & ModeStereo) mode |= ModeStereo;
    else if (usable & ModeMono) mode |= ModeMono;
    else mode |= (modeMask & ModeStereo) ? ModeStereo : ModeMono;
    if (usable & Mode16Bit) mode |= Mode16Bit;
    else if (usable & Mode8Bit) mode |= Mode8Bit;
    else mode |= (modeMask & Mode16Bit) || modeMask == 0 ? Mode16Bit : Mode8Bit;
    return mode;
}

template <int N> std::uint16_t init(Timer& timer, std::uint16_t mixingRate, std::uint16_t outputMode) {
    SoundDevice& device = SoundDeviceTable[N];
    std::uint16_t rate = Behaviours[N].ownRate ? Behaviours[N].ownRate : mixingRate;
    if (rate < LowestMixingRate) rate = LowestMixingRate;
    if (rate > HighestMixingRate) rate = HighestMixingRate;
    // No Sound renders the cheapest form, 8-bit mono.
    const std::uint16_t mode = N == NoSound ? std::uint16_t(ModeMono | Mode8Bit) : resolveMode(outputMode, device.modeMask);
    platform::AudioFormat wanted{};
    wanted.rate = rate;
    wanted.channels = (mode & ModeStereo) ? 2 : 1;
    wanted.bits = (mode & Mode16Bit) ? 16 : 8;
    platform::AudioFormat obtained{};
    if (!platform::openAudio(Behaviours[N].sink, wanted, serviceDevice, &timer, obtained)) return ErrorHardwareFailure;
    device.mixingRate = rate;
    device.outputMode = mode;
    startDeviceOutput(timer, obtained);
    return ErrorNone;
}

std::uint16_t close() {
    platform::closeAudio();
    return ErrorNone;
}

std::uint16_t startOutput() {
    platform::startAudio();
    return ErrorNone;
}

std::uint16_t stopOutput() {
    platform::stopAudio();
    return ErrorNone;
}

template <int N> std::uint16_t openChannels(std::uint16_t count) {
    SoundDeviceTable[N].channelsOpen = count;
    return ErrorNone;
}

template <int N> std::uint16_t closeChannels() {
    SoundDeviceTable[N].channelsOpen = 0;
    return ErrorNone;
}

template <int N>
constexpr SoundDevice record(std::uint16_t questionMask, std::uint16_t port, std::uint8_t irq, std::uint8_t dma,
                             std::uint16_t cardType, std::uint16_t modeMask, const char* identification,
                             const char* const* names, std::size_t nameCount, const std::uint16_t* ports,
                             std::size_t portCount) {
    return SoundDevice{questionMask, port, irq, dma, cardType, std::uint16_t(nameCount), modeMask, identification,
                       names, std::uint16_t(portCount), ports,
                       detect<N>, init<N>, close, startOutput, stopOutput, openChannels<N>, closeChannels<N>,
                       0, 0, 0};
}

#define NAMES(list) list, std::size(list)
#define PORTS(list) list, std::size(list)

// Every question; the table's value also has bit 5 set, which the dialog never reads.
constexpr std::uint16_t AskEverything = AskPort | AskIrq | AskDma | AskMixingRate | AskOutputMode | 1 << 5;
constexpr std::uint16_t EveryMode = ModeMono | ModeStereo | Mode8Bit | Mode16Bit;
constexpr std::uint16_t GravisModes = ModeMono | ModeStereo | Mode16Bit;

// No. / questions / built-in port, IRQ, DMA, card type / modes / identification / card types / ports.
constexpr std::array<SoundDevice, SoundDeviceCount> BuiltInDevices = {{
    record<GravisUltraSound>(AskPort | AskOutputMode, 0x220, 0, 0, 1, GravisModes,
                             "Gravis Ultrasound Sound Device v3.53", NAMES(GravisNames), PORTS(GravisPorts)),
    record<ProAudioSpectrum>(AskEverything, 0x388, 15, 5, 0, EveryMode,
                             "Pro Audio Spectrum series Sound Device v1.22", NAMES(SpectrumNames), PORTS(SpectrumPorts)),
    record<WindowsSoundSystem>(AskEverything, 0x530, 9, 3, 1, EveryMode,
                               "Windows Sound System Sound Device v1.22", NAMES(WindowsNames), PORTS(WindowsPorts)),
    record<SoundBlaster>(AskEverything, 0x220, 5, 1, 0, EveryMode,
                         "Sound Blaster series Sound Device v2.15", NAMES(BlasterNames), PORTS(BlasterPorts)),
    record<NoSound>(0, 0x000, 0, 0, 1, 0, "No Sound Sound Device v1.22", NAMES(NoSoundNames), nullptr, 0),
}};

static_assert(AskEverything == 0x3F && EveryMode == 0x0F && GravisModes == 0x0B);

#undef NAMES
#undef PORTS

} // namespace

SoundDevice SoundDeviceTable[SoundDeviceCount] = {BuiltInDevices[0], BuiltInDevices[1], BuiltInDevices[2],
                                                  BuiltInDevices[3], BuiltInDevices[4]};

std::uint16_t detectSoundDevice(std::int16_t& found) {
    for (int i = 0; i < SoundDeviceCount; ++i) {
        std::uint16_t present = 0;
        if (const std::uint16_t code = SoundDeviceTable[i].detect(present)) return code;
        if (present == 1) {
            found = std::int16_t(i);
            return ErrorNone;
        }
    }
    return ErrorHardwareFailure;
}

void resetSoundDevices() {
    for (int i = 0; i < SoundDeviceCount; ++i) SoundDeviceTable[i] = BuiltInDevices[std::size_t(i)];
}

} // namespace sound
