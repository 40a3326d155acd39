// SoundConfig and MIDAS.CFG: seven 2-byte reads or writes in field order, each failure ending
// the program with its code. The words are little-endian whatever the host's byte order.
#include "sound/config.h"

#include "sound/devices.h"
#include "sound/errors.h"
#include "sound/files.h"
#include "sound/kit.h"

#include <array>

namespace sound {

SoundSettings SoundConfig = {};

namespace {

// The fields in file order, as raw 16-bit words.
std::array<std::uint16_t*, 7> fieldsInFileOrder() {
    return {reinterpret_cast<std::uint16_t*>(&SoundConfig.deviceNumber),
            reinterpret_cast<std::uint16_t*>(&SoundConfig.cardType),
            &SoundConfig.port,
            &SoundConfig.irq,
            &SoundConfig.dma,
            &SoundConfig.mixingRate,
            &SoundConfig.outputMode};
}

void exitOnFailure(std::uint16_t code) {
    if (code) soundErrorExit(code);
}

} // namespace

std::uint16_t fileExists(const char* name, std::uint16_t& exists) {
    SoundFile* file = nullptr;
    exists = 0;
    if (openFileForReading(name, file) == ErrorNone) {
        closeFile(file);
        exists = 1;
    }
    return ErrorNone;
}

void setSoundDefaults() {
    SoundConfig = SoundDefaults;
    resetKitSettings();
}

void loadSoundConfig(const char* name) {
    SoundFile* file = nullptr;
    exitOnFailure(openFileForReading(name, file));
    for (std::uint16_t* field : fieldsInFileOrder()) {
        std::uint8_t bytes[2];
        exitOnFailure(readFile(file, bytes, 2));
        *field = std::uint16_t(bytes[0] | bytes[1] << 8);
    }
    exitOnFailure(closeFile(file));
}

void saveSoundConfig(const char* name) {
    SoundFile* file = nullptr;
    exitOnFailure(openFileForWriting(name, file));
    for (const std::uint16_t* field : fieldsInFileOrder()) {
        const std::uint8_t bytes[2] = {std::uint8_t(*field & 0xFF), std::uint8_t(*field >> 8)};
        if (const std::uint16_t code = writeFile(file, bytes, 2)) {
            discardFile(file); // a save that fails leaves no file it made
            soundErrorExit(code);
        }
    }
    exitOnFailure(closeFile(file));
}

void resetSoundConfig() { SoundConfig = {}; }

} // namespace sound
