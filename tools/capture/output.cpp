// An earlier capture found by the names a capture writes, and cleared by the same names.
#include "tools/capture/output.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace capture {
namespace {

namespace fs = std::filesystem;

// The single files, with the name of the MP4's temporary pass of earlier versions among them.
std::vector<fs::path> singleFiles(const OutputFiles& files) {
    return {files.wav, files.sheet, files.mp4, files.videoPart, files.mp4Part, files.dir / "video-only.mp4"};
}

// The paths are gathered first and removed by the caller later, so the folder does not change
// while it is being walked.
std::vector<fs::path> framesIn(const fs::path& frames) {
    std::vector<fs::path> found;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(frames, error))) return found; // never what a link leads to
    for (fs::directory_iterator it(frames, error), end; !error && it != end; it.increment(error))
        if (isFrameName(it->path().filename().string())) found.push_back(it->path());
    return found;
}

} // namespace

OutputFiles outputFilesIn(const fs::path& dir) {
    // The values are matched to the members of OutputFiles by position, so both orders must change
    // together.
    return {dir,
            dir / "frames",
            dir / "vartelio.wav",
            dir / "contact-sheet.png",
            dir / "vartelio.mp4",
            dir / "vartelio.video.mp4.part",
            dir / "vartelio.mp4.part"};
}

bool isFrameName(const std::string& name) {
    // "000123.png" has the 10 characters needed, "00012.png" only 9. The length is tested first
    // because size() - 4 would wrap round for a shorter name.
    if (name.size() < 6 + 4 || name.compare(name.size() - 4, 4, ".png") != 0) return false;
    return std::all_of(name.begin(), name.end() - 4, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::vector<std::string> earlierCapture(const OutputFiles& files) {
    std::vector<std::string> found;
    const std::size_t frames = framesIn(files.frames).size();
    if (frames) found.push_back(std::to_string(frames) + (frames == 1 ? " frame" : " frames") + " in frames/");
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as a
    // file in the way.
    for (const fs::path& each : singleFiles(files))
        if (fs::exists(fs::symlink_status(each, error))) found.push_back(each.filename().string());
    return found;
}

bool clearEarlierCapture(const OutputFiles& files, std::string& problem) {
    std::vector<fs::path> doomed = framesIn(files.frames);
    const std::vector<fs::path> singles = singleFiles(files);
    // The single files go in without a look at whether they exist: fs::remove does not report a
    // missing file as an error.
    doomed.insert(doomed.end(), singles.begin(), singles.end());
    for (const fs::path& each : doomed) {
        std::error_code error;
        fs::remove(each, error);
        if (error) {
            problem = each.string() + ": " + error.message();
            // The first failure ends the clearing, and what was removed before it stays removed.
            return false;
        }
    }
    std::error_code ignored;
    // The frames folder goes only when empty, so files with other names in it survive, and the
    // folder with them.
    if (fs::is_directory(files.frames, ignored) && fs::is_empty(files.frames, ignored)) fs::remove(files.frames, ignored);
    return true;
}

} // namespace capture
