// The output folder and the files a capture writes into it. A run owns what it writes: it starts
// only in a folder that holds no earlier capture, or clears the earlier one first when told to,
// so that no folder ever holds a mix of two runs. Other files in the folder are left alone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace capture {

struct OutputFiles {
    std::filesystem::path dir;
    std::filesystem::path frames;    // frames/NNNNNN.png
    std::filesystem::path wav;       // vartelio.wav
    std::filesystem::path sheet;     // contact-sheet.png
    std::filesystem::path mp4;       // vartelio.mp4
    std::filesystem::path videoPart; // the MP4's passes, under names of their own while they run
    std::filesystem::path mp4Part;
};

OutputFiles outputFilesIn(const std::filesystem::path& dir);

// Is this a frame's file name: six digits or more, then ".png"?
bool isFrameName(const std::string& name);

// What an earlier capture left in the folder, as the refusal names it ("6472 frames in frames/",
// "vartelio.wav"); empty for a new or empty folder, or one of other files only.
std::vector<std::string> earlierCapture(const OutputFiles& files);

// Removes every file of an earlier capture (and the frames folder when it is then empty); false,
// with the file and the cause, when one could not be removed.
bool clearEarlierCapture(const OutputFiles& files, std::string& problem);

} // namespace capture
