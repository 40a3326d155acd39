// The real vartelio-capture program as a user runs it: a wrong command line, a module the kit
// refuses, a file-size limit that makes a write fail, SIGINT and SIGTERM in the middle of a run,
// and ffmpeg (a stand-in script on PATH) failing or working. Each case checks the last line on
// standard error, the exit code, and what the output folder holds afterwards.
#include "tests/show_files.h"
#include "tools/capture/capture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1; // -1 when the program died of a signal
    std::string err;
    std::string lastLine; // the last line on standard error
};

struct Launch {
    std::vector<std::string> arguments;
    std::string path = "/usr/bin:/bin"; // PATH, where ffmpeg is looked for
    rlim_t fileSizeLimit = RLIM_INFINITY;
    int signal = 0;          // sent once `signalWhen` exists
    fs::path signalWhen{};
};

std::string lastLineOf(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const std::size_t start = text.find_last_of('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

// Runs build/vartelio-capture in `folder` with standard input from /dev/null; killed after 30 s,
// which fails the case.
Outcome runProgram(const fs::path& folder, const Launch& launch) {
    const fs::path program = fs::path(VARTELIO_BINARY_DIR) / "vartelio-capture";
    const fs::path err = folder / "stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        const int in = open("/dev/null", O_RDONLY);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(e, 1);
        dup2(e, 2);
        if (launch.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{launch.fileSizeLimit, launch.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<std::string> env = {"PATH=" + launch.path, "HOME=/tmp"};
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = launch.arguments;
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(121);
    }
    const auto start = std::chrono::steady_clock::now();
    bool signalled = false;
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, WNOHANG) == child) break;
        if (launch.signal && !signalled && fs::exists(launch.signalWhen)) {
            kill(child, launch.signal);
            signalled = true;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "vartelio-capture hung";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (launch.signal) {
        EXPECT_TRUE(signalled) << "the run ended before the signal was due";
    }
    Outcome outcome;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    const std::vector<std::uint8_t> bytes = testfiles::readBytes(err);
    outcome.err.assign(bytes.begin(), bytes.end());
    outcome.lastLine = lastLineOf(outcome.err);
    fs::remove(err);
    return outcome;
}

// Speed 6, tempo 125, a note every fourth row; `speed` 255 and tempo 33 make a row last 19 s, so
// that the song does not come round within a test.
void writeSong(const fs::path& path, int patterns, std::vector<std::uint8_t> orders, bool slow = false) {
    s3m::Module m = testfiles::songOf(patterns, std::move(orders));
    for (auto& pattern : m.patterns)
        for (int row = 0; row < s3m::RowsPerPattern; row += 4) pattern.at(row, 0) = {s3m::note(4, row % 12), 1, 64, 0, 0};
    if (slow) {
        m.initialSpeed = 255;
        m.initialTempo = 33;
    }
    testfiles::writeBytes(path, s3m::write(m));
}

// The sample frames the WAV's header counts, or -1 when the header does not match the file.
long long wavFrames(const fs::path& path) {
    const std::vector<std::uint8_t> b = testfiles::readBytes(path);
    if (b.size() < 44) return -1;
    auto u32 = [&](std::size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24; };
    if (u32(4) != b.size() - 8 || u32(40) != b.size() - 44 || (b.size() - 44) % 4 != 0) return -1;
    return (long long)(b.size() - 44) / 4;
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ignored;
    if (!fs::is_directory(dir, ignored)) return names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// The frames folder holds frames 0 .. count - 1 and nothing else.
bool framesAreAnUnbrokenRun(const fs::path& frames, std::uint64_t count) {
    const std::set<std::string> names = namesIn(frames);
    if (names.size() != count) return false;
    for (std::uint64_t j = 0; j < count; ++j) {
        char name[32];
        std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(j));
        if (!names.count(name)) return false;
    }
    return true;
}

// A stand-in ffmpeg: the shell script `body`, with "$out" the file it is asked to write.
void writeFfmpeg(const fs::path& bin, const std::string& body) {
    fs::create_directories(bin);
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\nfor out; do :; done\n" << body << "\n";
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
}

class CaptureProgram : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testfiles::enterFreshFolder();
        fs::current_path(home);
        ASSERT_TRUE(fs::exists(fs::path(VARTELIO_BINARY_DIR) / "vartelio-capture"));
        writeSong(folder / "song.s3m", 1, {0});
        writeSong(folder / "slow.s3m", 1, {0}, true);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path home = fs::current_path();
    fs::path folder;
};

TEST_F(CaptureProgram, AWrongCommandLineIsOneLineAndExitCode2AndWritesNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"-r"}, {"-r", "1/1000000"}, {"-s", "0", "-a"}, {"-s", "3"}, {"--frobnicate"},
        {"song.s3m", "slow.s3m"}, {"-o", ""}, {"--max-seconds", "0"},
    };
    for (const auto& arguments : cases) {
        std::string shown;
        for (const std::string& a : arguments) shown += "[" + a + "]";
        const Outcome outcome = runProgram(folder, {.arguments = arguments});
        EXPECT_EQ(outcome.exitCode, 2) << shown;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << shown << ": " << outcome.err;
        EXPECT_EQ(outcome.lastLine.rfind("vartelio-capture: ", 0), 0u) << shown;
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"song.s3m", "slow.s3m"})) << shown;
    }
    const Outcome help = runProgram(folder, {.arguments = {"--help"}});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.err.find("1 to 1000"), std::string::npos);
    // "--" ends the options: what follows is the module.
    const Outcome dashed = runProgram(folder, {.arguments = {"-q", "--", "-odd.s3m"}});
    EXPECT_EQ(dashed.exitCode, 1);
    EXPECT_EQ(dashed.lastLine, "vartelio-capture: -odd.s3m: no such module file");
}

// The kit's own loader refuses a module the capture's checks let through (more patterns than
// the player takes): its line, then the capture's, exit code 1 and no folder.
TEST_F(CaptureProgram, AModuleTheSoundKitRefusesEndsWithExitCode1AndNoOutput) {
    writeSong(folder / "wide.s3m", 257, {0});
    const Outcome outcome = runProgram(folder, {.arguments = {"-q", "-o", "out", "wide.s3m"}});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("MIDAS Error: Invalid module file\n"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.lastLine, "vartelio-capture: wide.s3m: the sound kit could not play it (the line above says "
                                "why); nothing was written");
    EXPECT_FALSE(fs::exists(folder / "out"));
}

// SIGINT or SIGTERM in the middle: the WAV counts what it holds and ends with the last frame kept,
// the frames are an unbroken run, ffmpeg's temporary files are gone, and the last line says where.
TEST_F(CaptureProgram, AnInterruptKeepsWhatWasWrittenWholeAndSaysAtWhichFrame) {
    // ffmpeg makes its file and takes the frames, as long as it is let.
    writeFfmpeg(folder / "bin", "touch \"$out\"; cat > /dev/null");
    for (const int signal : {SIGINT, SIGTERM}) {
        const fs::path out = folder / ("out" + std::to_string(signal));
        const Launch launch{.arguments = {"-q", "-o", out.string(), "slow.s3m"},
                            .path = (folder / "bin").string() + ":/usr/bin:/bin",
                            .signal = signal,
                            .signalWhen = out / "frames" / "000300.png"};
        const Outcome outcome = runProgram(folder, launch);
        EXPECT_EQ(outcome.exitCode, 128 + signal);
        const std::string says = std::string("vartelio-capture: interrupted by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                 " at frame ";
        ASSERT_EQ(outcome.lastLine.rfind(says, 0), 0u) << outcome.err;
        const std::uint64_t frames = std::stoull(outcome.lastLine.substr(says.size()));
        EXPECT_GE(frames, 301u);
        EXPECT_TRUE(framesAreAnUnbrokenRun(out / "frames", frames)) << frames;
        // The WAV ends with the last frame kept: within one frame of it, at 60 a second.
        const long long samples = wavFrames(out / "vartelio.wav");
        EXPECT_GE(samples, (long long)capture::audioFramesAt(capture::outputFrameStartNs({60, 1}, frames - 1)));
        EXPECT_LE(samples, (long long)capture::audioFramesAt(capture::outputFrameStartNs({60, 1}, frames)));
        EXPECT_EQ(namesIn(out), (std::set<std::string>{"frames", "vartelio.wav"}));
    }
}

// A write that fails (here a file-size limit of 1 MB, or of 4 KB for the pictures) stops the run
// at once with one line naming the file and the cause; what is kept is whole.
TEST_F(CaptureProgram, TheFirstFailedWriteEndsTheRunWithTheFileAndTheCause) {
    const Outcome audio =
        runProgram(folder, {.arguments = {"-q", "--no-mp4", "-o", "out", "slow.s3m"}, .fileSizeLimit = 1 << 20});
    EXPECT_EQ(audio.exitCode, 1);
    EXPECT_EQ(audio.err, "vartelio-capture: cannot write out/vartelio.wav: File too large\n");
    const long long samples = wavFrames(folder / "out" / "vartelio.wav");
    EXPECT_GT(samples, 200000); // most of the megabyte
    EXPECT_LE(samples, ((1 << 20) - 44) / 4);

    const Outcome pictures = runProgram(
        folder, {.arguments = {"-q", "--no-mp4", "--no-audio", "-o", "pictures", "song.s3m"}, .fileSizeLimit = 4096});
    EXPECT_EQ(pictures.exitCode, 1);
    const std::string says = "vartelio-capture: cannot write pictures/frames/";
    ASSERT_EQ(pictures.err.rfind(says, 0), 0u) << pictures.err;
    EXPECT_EQ(pictures.err.substr(says.size() + 6), ".png: File too large\n");
    const std::uint64_t failed = std::stoull(pictures.err.substr(says.size(), 6));
    EXPECT_TRUE(framesAreAnUnbrokenRun(folder / "pictures" / "frames", failed)) << failed;
    EXPECT_FALSE(fs::exists(folder / "pictures" / "contact-sheet.png"));
}

// Above the retrace's rate a screen stands for several frames: it is written once and its repeats
// are that same file under their own names, each a whole picture.
TEST_F(CaptureProgram, FramesThatRepeatAScreenAreOneFileUnderTheirNames) {
    const Outcome outcome = runProgram(
        folder, {.arguments = {"-q", "--no-mp4", "--no-audio", "--no-sheet", "-r", "280", "--max-seconds", "1", "-o",
                               "out", "song.s3m"}});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const fs::path frames = folder / "out" / "frames";
    ASSERT_TRUE(framesAreAnUnbrokenRun(frames, 280));
    std::set<std::uintmax_t> links;
    std::size_t shared = 0;
    for (int i = 0; i < 280; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%06d.png", i);
        links.insert(fs::hard_link_count(frames / name));
        if (i > 0) {
            char before[16];
            std::snprintf(before, sizeof before, "%06d.png", i - 1);
            shared += fs::equivalent(frames / name, frames / before);
        }
    }
    // About 70 screens for 280 frames: three in four frames repeat the screen before them.
    EXPECT_GE(shared, 200u);
    EXPECT_LE(shared, 212u);
    EXPECT_GE(*links.rbegin(), 4u);
}

// The MP4 is asked for by default: when ffmpeg fails, or is missing, the exit code is 4 and the
// last line says why; when it works, 0. No temporary file stays either way.
TEST_F(CaptureProgram, AnMp4AskedForAndNotMadeIsExitCode4) {
    writeFfmpeg(folder / "failing", "echo \"Unknown encoder 'libx264'\" >&2\nexit 1");
    writeFfmpeg(folder / "working", "touch \"$out\"; cat > /dev/null");
    fs::create_directories(folder / "empty");
    struct Case {
        const char* bin;
        std::string path; // the stand-ins need the shell's tools; with no ffmpeg, PATH has nothing else
        int exitCode;
        std::string lastLine;
    };
    const std::string tools = ":/usr/bin:/bin";
    const Case cases[] = {
        {"failing", (folder / "failing").string() + tools, 4,
         "no MP4: ffmpeg stopped while encoding the frames (exit status 1: Unknown encoder 'libx264')"},
        {"empty", (folder / "empty").string(), 4,
         "no MP4: ffmpeg is not installed (Debian package ffmpeg); the frames and the WAV are there to make one, and "
         "--no-mp4 leaves it out"},
        {"working", (folder / "working").string() + tools, 0,
         "MP4 written to " + (folder / "out-working" / "vartelio.mp4").string()},
    };
    for (const Case& c : cases) {
        const fs::path out = folder / (std::string("out-") + c.bin);
        const Outcome outcome =
            runProgram(folder, {.arguments = {"-q", "--max-seconds", "1", "-o", out.string(), "song.s3m"}, .path = c.path});
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.bin << ": " << outcome.err;
        EXPECT_EQ(outcome.lastLine, c.lastLine) << c.bin;
        std::set<std::string> expected{"frames", "vartelio.wav", "contact-sheet.png"};
        if (c.exitCode == 0) expected.insert("vartelio.mp4");
        EXPECT_EQ(namesIn(out), expected) << c.bin;
    }
}

} // namespace
