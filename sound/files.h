// The kit's file layer, standing in for the DOS file services: every operation answers an error
// code. Names are looked up in the current directory whatever their case, as on DOS; a new file
// is created under the name it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sound {

struct SoundFile; // an open file's state, taken from the heap by the opens

// The name of the file in the current directory that matches `name` whatever the case (the exact
// spelling first), or `name` itself when none does. Names with a directory part are kept as given.
std::string findFileName(const char* name);

// Read-only; 23 when the file cannot be opened for reading (a directory cannot).
std::uint16_t openFileForReading(const char* name, SoundFile*& file);
// Write-only without truncation, else created empty under `name`; 31 when neither works.
std::uint16_t openFileForWriting(const char* name, SoundFile*& file);
// Exactly `bytes` bytes: 24 on a file system error, 29 when the file ends first.
std::uint16_t readFile(SoundFile* file, void* buffer, std::uint32_t bytes);
// Everything up to the end of the file: 24 on a file system error.
std::uint16_t readRestOfFile(SoundFile* file, std::vector<std::uint8_t>& bytes);
// 24 on a file system error (a short write counts as one).
std::uint16_t writeFile(SoundFile* file, const void* buffer, std::uint32_t bytes);
// 24 on a file system error; the file's state is released either way.
std::uint16_t closeFile(SoundFile* file);

// Makes the next heap request of an open fail (tests).
void failNextFileStateAllocation();

} // namespace sound
