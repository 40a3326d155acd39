// MIDAS.CFG read and written: seven 2-byte reads or writes in field order, each answering the
// failing step's code. The words are little-endian whatever the host's byte order.
#include "sound/config.h"

#include "sound/errors.h"
#include "sound/files.h"

#include <array>

namespace sound {

SoundSettings SoundConfig = {};

namespace {

// The fields in file order, as raw 16-bit words.
std::array<std::uint16_t*, 7> fieldsInFileOrder(SoundSettings& settings) {
    return {reinterpret_cast<std::uint16_t*>(&settings.deviceNumber),
            reinterpret_cast<std::uint16_t*>(&settings.cardType),
            &settings.port,
            &settings.irq,
            &settings.dma,
            &settings.mixingRate,
            &settings.outputMode};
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

std::uint16_t readSoundSettings(const char* name, SoundSettings& settings) {
    SoundFile* file = nullptr;
    if (const std::uint16_t code = openFileForReading(name, file)) return code;
    for (std::uint16_t* field : fieldsInFileOrder(settings)) {
        std::uint8_t bytes[2];
        if (const std::uint16_t code = readFile(file, bytes, 2)) {
            closeFile(file);
            return code;
        }
        *field = std::uint16_t(bytes[0] | bytes[1] << 8);
    }
    return closeFile(file);
}

std::uint16_t writeSoundSettings(const char* name, const SoundSettings& settings) {
    SoundFile* file = nullptr;
    if (const std::uint16_t code = openFileForWriting(name, file)) return code;
    SoundSettings words = settings;
    for (const std::uint16_t* field : fieldsInFileOrder(words)) {
        const std::uint8_t bytes[2] = {std::uint8_t(*field & 0xFF), std::uint8_t(*field >> 8)};
        if (const std::uint16_t code = writeFile(file, bytes, 2)) {
            discardFile(file); // a save that fails leaves no file it made
            return code;
        }
    }
    return closeFile(file);
}

} // namespace sound
