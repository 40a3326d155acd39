// The player's volume, kept for the next run in a file of its own beside MIDAS.CFG (never inside
// its 14 bytes): one line, the level 0..100 and, when muted, the word "muted".
#pragma once

namespace show {

inline constexpr const char* VolumeFileName = "volume.txt";

struct KeptVolume {
    int level = 100;
    bool muted = false;
};

// The file's volume; the full level when there is none or it says nothing readable.
KeptVolume readVolume(const char* path = VolumeFileName);
// False when the file cannot be written (the run goes on at its volume, kept or not).
bool writeVolume(const KeptVolume& volume, const char* path = VolumeFileName);

} // namespace show
