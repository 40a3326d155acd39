// The kit's file layer, standing in for the DOS file services: every operation answers an error
// code. Names are looked up in the current directory whatever their case, as on DOS, by one rule
// for every operation; a new file is created under the name it was given. Only regular files are
// read, and a file is never written in place: a written file replaces its name whole at its
// close, or changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sound {

struct SoundFile; // an open file's state, taken from the heap by the opens

// The entry of the current directory that `name` means whatever the case: of all the spellings
// there, the first in byte order (so MIDAS.CFG before midas.cfg), or `name` itself when none is
// there. Names with a directory part are kept as given.
std::string findFileName(const char* name);

// Read-only. 23 when the file is not there; 13 when what is there is not a regular file (a folder,
// a FIFO, a device); otherwise the table's code for the host's failure where it has one (25 access
// denied, 27 too many open files), 13 where it has none.
std::uint16_t openFileForReading(const char* name, SoundFile*& file);
// Whether a file written under `name` could take its place: 0 when nothing is there, a regular
// file this user may write, or a link (which a save replaces, never writing through it); 13 when
// what is there, or what a link there leads to, is no regular file (a folder, a FIFO, a device);
// 30 when the folder itself has been removed; the table's code for another refusal (25).
std::uint16_t checkPlaceForWriting(const char* name);
// A new private file in the folder of `name`, which takes the name over at its close, whatever
// stands there then: the file there, or a link, is replaced whole, never written into. A replaced
// file's permissions are kept. 31 where the folder cannot take it or a folder, a FIFO or a device
// holds the name, 30 when the folder has been removed, or the table's code for the host's failure
// where it has one (25, 27, 28 disk full).
std::uint16_t openFileForWriting(const char* name, SoundFile*& file);
// Exactly `bytes` bytes: 24 on a file system error, 29 when the file ends first.
std::uint16_t readFile(SoundFile* file, void* buffer, std::uint32_t bytes);
// Everything up to the end of the file: 24 on a file system error.
std::uint16_t readRestOfFile(SoundFile* file, std::vector<std::uint8_t>& bytes);
// Written bytes are kept back and reach the file at its close, all together, so that a write the
// disk or a file-size limit has no room for changes nothing.
std::uint16_t writeFile(SoundFile* file, const void* buffer, std::uint32_t bytes);
// Writes what was kept back, flushes it to the disk and renames the file over its name. 28 when
// there is no room for the bytes (a full disk, a file-size limit), 31 when a folder took the name
// meanwhile, 30 when the folder has been removed, 25 when the folder refuses the rename, 24 on
// another file system error; after a failure whatever held the name keeps its bytes and the new
// file is gone. The file's state is released either way.
std::uint16_t closeFile(SoundFile* file);
// Gives a file up: nothing kept back is written and the new file is gone. The state is released.
void discardFile(SoundFile* file);

} // namespace sound
