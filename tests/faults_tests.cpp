// The real program against what may lie in its folder and what may happen to it: broken or odd
// MIDAS.CFG and vartelio.s3m files, no display, signals during the show. Each case runs the built
// program (offscreen video, SDL's dummy audio) in a folder of its own and checks the line it
// printed, its exit code, and that it wrote no file.
#include "show/show.h"
#include "platform/headless/controls.h"
#include "tests/show_files.h"
#include "tests/x_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Outcome {
    int exitCode = -1;   // -1 when the program died of a signal
    int deathSignal = 0; // the signal it died of, if it did
    std::string out, err;
};

std::string slurp(const fs::path& path) {
    const Bytes bytes = testfiles::readBytes(path);
    return {bytes.begin(), bytes.end()};
}

// A signal sent during a run: to the program (target 0) or to another process.
struct SignalEvent {
    std::chrono::milliseconds at;
    pid_t target;
    int signal;
};

// How a run differs from the plain one.
struct RunOptions {
    int signal = 0; // sent after signalAfter
    std::chrono::milliseconds signalAfter{0};
    std::vector<SignalEvent> events; // sent at their times
    bool asNobody = false;           // run as the user nobody
    rlim_t threadLimit = RLIM_INFINITY; // processes and threads of that user, from the start
    std::chrono::milliseconds threadLimitFrom{0}; // or only from this time on, when nonzero
    std::string keys;            // standard input, instead of /dev/null
    bool outputReaderGone = false; // standard output a pipe whose reader has gone
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

// Runs the program in `folder` with stdin from /dev/null, or the given keys. After `signalAfter`
// (if set) it gets `signal`; after 20 s it is killed, which fails the case.
Outcome runProgram(const fs::path& folder, std::vector<std::string> env, const RunOptions& options) {
    const fs::path program = fs::path(VARTELIO_BINARY_DIR) / "vartelio";
    const fs::path err = folder.parent_path() / (folder.filename().string() + ".err");
    const fs::path keys = folder.parent_path() / (folder.filename().string() + ".keys");
    if (!options.keys.empty()) testfiles::writeBytes(keys, Bytes(options.keys.begin(), options.keys.end()));
    // Standard output is a pipe (no file-size limit applies to it), read once the program has ended.
    int outputPipe[2] = {-1, -1};
    if (pipe(outputPipe) != 0) ADD_FAILURE() << "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        const int in = open(options.keys.empty() ? "/dev/null" : keys.c_str(), O_RDONLY);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        close(outputPipe[0]);
        dup2(in, 0);
        dup2(outputPipe[1], 1);
        dup2(e, 2);
        const rlimit fileSize{options.fileSizeLimit, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(122);
        if (options.asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(123);
        if (options.threadLimitFrom.count() == 0) {
            const rlimit threads{options.threadLimit, options.threadLimit};
            if (options.threadLimit != RLIM_INFINITY && setrlimit(RLIMIT_NPROC, &threads) != 0) _exit(124);
        }
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execve(program.c_str(), argv, envp.data());
        _exit(121);
    }
    close(outputPipe[1]);
    if (options.outputReaderGone) close(outputPipe[0]); // gone before the program writes a line
    const auto start = std::chrono::steady_clock::now();
    std::vector<SignalEvent> events = options.events;
    if (options.signal) events.push_back({options.signalAfter, 0, options.signal});
    std::vector<bool> sent(events.size(), false);
    bool limited = options.threadLimitFrom.count() == 0;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (!limited && elapsed >= options.threadLimitFrom) {
            // Set by a process of the program's own user, which may limit it without privileges.
            const pid_t limiter = fork();
            if (limiter == 0) {
                const rlimit threads{options.threadLimit, options.threadLimit};
                if (options.asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
                _exit(prlimit(child, RLIMIT_NPROC, &threads, nullptr) == 0 ? 0 : 1);
            }
            int limiterStatus = 0;
            waitpid(limiter, &limiterStatus, 0);
            if (!WIFEXITED(limiterStatus) || WEXITSTATUS(limiterStatus) != 0) ADD_FAILURE() << "no thread limit";
            limited = true;
        }
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (sent[i] || elapsed < events[i].at) continue;
            kill(events[i].target ? events[i].target : child, events[i].signal);
            sent[i] = true;
        }
        if (elapsed > std::chrono::seconds(20)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the program hung";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Outcome outcome;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.deathSignal = WTERMSIG(status);
    if (!options.outputReaderGone) {
        char buffer[4096];
        for (ssize_t n; (n = read(outputPipe[0], buffer, sizeof buffer)) > 0;) outcome.out.append(buffer, std::size_t(n));
        close(outputPipe[0]);
    }
    outcome.err = slurp(err);
    fs::remove(err);
    fs::remove(keys);
    return outcome;
}

Outcome runProgram(const fs::path& folder, std::vector<std::string> env, int signal = 0,
                   std::chrono::milliseconds signalAfter = std::chrono::milliseconds(0)) {
    RunOptions options;
    options.signal = signal;
    options.signalAfter = signalAfter;
    return runProgram(folder, std::move(env), options);
}

// What the program is run with: no display needed, sound into SDL's dummy device, the sanitizer
// build's settings passed on (without the leak check: the offscreen driver's libraries keep
// allocations of their own to the end).
std::vector<std::string> showEnvironment() {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "HOME=/tmp",
                                    "PATH=/usr/bin:/bin"};
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) env.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
    return env;
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class Faults : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vartelio-faults-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_TRUE(fs::exists(fs::path(VARTELIO_BINARY_DIR) / "vartelio"));
        module = testfiles::readBytes(fs::path(VARTELIO_SOURCE_DIR) / "vartelio.s3m");
        ASSERT_GT(module.size(), 100000u);
    }
    void TearDown() override {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }
    fs::path folder;
    Bytes module;
};

const Bytes SoundBlaster16 = {0x03, 0x00, 0x05, 0x00, 0x20, 0x02, 0x05, 0x00, 0x01, 0x00, 0x44, 0xAC, 0x0A, 0x00};

Bytes withExtra(Bytes bytes, std::uint8_t extra) {
    bytes.push_back(extra);
    return bytes;
}

// A file that is there, a folder or a FIFO in its place, or nothing.
struct FileSpec {
    enum Kind { Absent, Bytes_, Folder, Fifo } kind;
    Bytes bytes;
};

struct FileCase {
    const char* name;
    FileSpec config;
    FileSpec song; // Bytes_ with empty bytes and `realSong` set: the committed module
    bool realSong;
    const char* line; // the line the program ends with, or null when the show runs
};

void place(const fs::path& path, const FileSpec& spec) {
    if (spec.kind == FileSpec::Folder) fs::create_directory(path);
    if (spec.kind == FileSpec::Fifo) {
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    }
    if (spec.kind == FileSpec::Bytes_) testfiles::writeBytes(path, spec.bytes);
}

TEST_F(Faults, BrokenOrOddFilesEndWithTheirLineAndNeverACrash) {
    const Bytes ffs(14, 0xFF);
    const Bytes device7 = {0x07, 0x00, 0x01, 0x00, 0x20, 0x02, 0x05, 0x00, 0x01, 0x00, 0x44, 0xAC, 0x0A, 0x00};
    const Bytes otherFormat = {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    const FileCase cases[] = {
        // A configuration that is no file cannot be read, nor could a save replace it: the
        // start-up's check says so before the setup asks anything. Only a regular file is read: a
        // FIFO would block the open for ever.
        {"config is a folder", {FileSpec::Folder, {}}, {FileSpec::Bytes_, {}}, true,
         "MIDAS Error: Unable to open file\n"},
        {"config is a FIFO", {FileSpec::Fifo, {}}, {FileSpec::Bytes_, {}}, true, "MIDAS Error: Unable to open file\n"},
        {"config is empty", {FileSpec::Bytes_, {}}, {FileSpec::Bytes_, {}}, true,
         "MIDAS Error: Unexpected end of file\n"},
        {"config of 13 bytes", {FileSpec::Bytes_, Bytes(SoundBlaster16.begin(), SoundBlaster16.end() - 1)},
         {FileSpec::Bytes_, {}}, true, "MIDAS Error: Unexpected end of file\n"},
        {"config of 15 bytes", {FileSpec::Bytes_, withExtra(SoundBlaster16, 0x5A)}, {FileSpec::Bytes_, {}}, true,
         nullptr},
        {"config of device 7", {FileSpec::Bytes_, device7}, {FileSpec::Bytes_, {}}, true,
         "MIDAS Error: Invalid function arguments\n"},
        {"module is a folder", {FileSpec::Bytes_, SoundBlaster16}, {FileSpec::Folder, {}}, false,
         "MIDAS Error: Unable to open file\n"},
        {"module is a FIFO", {FileSpec::Bytes_, SoundBlaster16}, {FileSpec::Fifo, {}}, false,
         "MIDAS Error: Unable to open file\n"},
        {"module is missing", {FileSpec::Bytes_, SoundBlaster16}, {FileSpec::Absent, {}}, false,
         "MIDAS Error: File does not exist\n"},
        {"module is empty", {FileSpec::Bytes_, SoundBlaster16}, {FileSpec::Bytes_, {}}, false,
         "MIDAS Error: Unexpected end of file\n"},
        {"module of another format", {FileSpec::Bytes_, SoundBlaster16},
         {FileSpec::Bytes_, [&] { Bytes b = otherFormat; b.resize(4096, 0x20); return b; }()}, false,
         "MIDAS Error: Invalid module file\n"},
    };
    int index = 0;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = folder / std::to_string(index++);
        fs::create_directory(dir);
        place(dir / "MIDAS.CFG", c.config);
        if (c.realSong) {
            testfiles::writeBytes(dir / "vartelio.s3m", module);
        } else {
            place(dir / "vartelio.s3m", c.song);
        }
        const auto before = filesIn(dir);
        const Bytes configBefore = c.config.kind == FileSpec::Bytes_ ? c.config.bytes : Bytes{};

        const Outcome o = c.line ? runProgram(dir, showEnvironment())
                                 : runProgram(dir, showEnvironment(), SIGTERM, std::chrono::milliseconds(1500));
        EXPECT_EQ(o.deathSignal, 0) << o.err;
        if (c.line) {
            EXPECT_EQ(o.exitCode, 0) << o.err;
            EXPECT_EQ(o.out, c.line);
        } else {
            EXPECT_EQ(o.exitCode, 128 + SIGTERM) << o.err;
            EXPECT_EQ(o.out, "");
        }
        EXPECT_EQ(filesIn(dir), before);
        if (c.config.kind == FileSpec::Bytes_) {
            EXPECT_EQ(testfiles::readBytes(dir / "MIDAS.CFG"), configBefore);
        }
    }
}

TEST_F(Faults, ConfigOfAllFFhFindsTheDeviceItselfOrSaysWhy) {
    testfiles::writeBytes(folder / "MIDAS.CFG", Bytes(14, 0xFF));
    testfiles::writeBytes(folder / "vartelio.s3m", module);
    const Outcome o = runProgram(folder, showEnvironment(), SIGTERM, std::chrono::milliseconds(1500));
    EXPECT_EQ(o.deathSignal, 0) << o.err;
    // Either the show ran until the signal, or the kit refused a setting with its line.
    if (o.exitCode == 0) {
        EXPECT_EQ(o.out.rfind("MIDAS Error: ", 0), 0u) << o.out;
    } else {
        EXPECT_EQ(o.exitCode, 128 + SIGTERM) << o.err;
    }
}

TEST_F(Faults, SignalsDuringTheShowStopItCleanly) {
    testfiles::writeBytes(folder / "MIDAS.CFG", SoundBlaster16);
    testfiles::writeBytes(folder / "vartelio.s3m", module);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const Outcome o = runProgram(folder, showEnvironment(), signal, std::chrono::milliseconds(1200));
        EXPECT_EQ(o.deathSignal, 0) << o.err;
        EXPECT_EQ(o.exitCode, 128 + signal) << o.err;
        EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"MIDAS.CFG", "vartelio.s3m"}));
}

// No display to open the window on: one line that says so, naming the session the environment
// names when it cannot be reached, and exit code 1.
TEST_F(Faults, NoDisplayIsOneClearLineAndAFailingExit) {
    testfiles::writeBytes(folder / "MIDAS.CFG", SoundBlaster16);
    testfiles::writeBytes(folder / "vartelio.s3m", module);
    struct Case {
        std::vector<std::string> sessions;
        const char* why;
    };
    const Case cases[] = {
        {{}, "no X11 or Wayland session found"},
        {{"DISPLAY=:987"}, "the X11 display \":987\" cannot be reached"},
        {{"WAYLAND_DISPLAY=vartelio-none"}, "the Wayland display \"vartelio-none\" cannot be reached"},
        {{"DISPLAY=:987", "WAYLAND_DISPLAY=vartelio-none"},
         "the X11 display \":987\" cannot be reached and the Wayland display \"vartelio-none\" cannot be reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto env = showEnvironment();
        env.erase(env.begin()); // no SDL_VIDEODRIVER, and neither DISPLAY nor WAYLAND_DISPLAY
        env.push_back("XDG_RUNTIME_DIR=" + folder.string());
        env.insert(env.end(), c.sessions.begin(), c.sessions.end());
        const Outcome o = runProgram(folder, env);
        EXPECT_EQ(o.deathSignal, 0);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, std::string("vartelio: cannot open the show's window: no display is available (") + c.why +
                             "; SDL_VIDEODRIVER=offscreen runs without one)\n");
    }
}

using testfiles::XServer;

// The X server going away under the show's window (it ends, or it shuts down): the music stops
// and the program ends on one line with exit code 1, never hanging on the dead connection. And an
// X server that stops answering holds the show's frame loop, yet SIGTERM still ends the program.
TEST_F(Faults, TheDisplayGoingAwayEndsTheProgramOnOneLine) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh test installs it)";
    testfiles::writeBytes(folder / "MIDAS.CFG", SoundBlaster16);
    testfiles::writeBytes(folder / "vartelio.s3m", module);
    struct Case {
        const char* name;
        int toServer;  // at 1.5 s
        int toProgram; // at 2.5 s, 0 for none
        int exitCode;
        bool lineOfTheLoss;
    };
    const Case cases[] = {
        {"the X server ends", SIGKILL, 0, 1, true},
        {"the X server shuts down", SIGTERM, 0, 1, true},
        {"the X server stops answering, then SIGTERM", SIGSTOP, SIGTERM, 128 + SIGTERM, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XServer server;
        ASSERT_TRUE(server.start());
        auto env = showEnvironment();
        env.erase(env.begin());
        env.push_back("DISPLAY=" + server.display);
        env.push_back("XDG_RUNTIME_DIR=" + folder.string());
        RunOptions options;
        options.events.push_back({std::chrono::milliseconds(1500), server.pid, c.toServer});
        if (c.toProgram) options.events.push_back({std::chrono::milliseconds(2500), 0, c.toProgram});
        const Outcome o = runProgram(folder, env, options);
        EXPECT_EQ(o.deathSignal, 0) << o.err;
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
        EXPECT_EQ(o.out, "");
        if (c.lineOfTheLoss) {
            EXPECT_EQ(o.err, "vartelio: the display was lost (the X server at \"" + server.display + "\" closed the connection)\n");
        }
    }
}

// Every highlighted answer of the setup, typed through standard input.
const std::string TakeEveryAnswer(8, '\r');

// Standard output a pipe whose reader has gone: the lines are lost, nothing else is. The setup's
// file is still written and the show still runs; every end keeps its own exit code.
TEST_F(Faults, AConsoleWhoseReaderHasGoneChangesNothing) {
    struct Case {
        const char* name;
        bool config, song;
        std::string keys;
        int signal;   // sent once the show runs, 0 for none
        int exitCode;
    };
    const Case cases[] = {
        {"the setup's line, then the show", false, true, TakeEveryAnswer, SIGTERM, 128 + SIGTERM},
        {"the cancelled setup's two lines", false, true, "", 0, 0},
        {"an error line", true, false, "", 0, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = folder / std::to_string(index++);
        fs::create_directory(dir);
        if (c.config) testfiles::writeBytes(dir / "MIDAS.CFG", SoundBlaster16);
        if (c.song) testfiles::writeBytes(dir / "vartelio.s3m", module);
        RunOptions options;
        options.keys = c.keys;
        options.outputReaderGone = true;
        options.signal = c.signal;
        options.signalAfter = std::chrono::milliseconds(2000);
        const Outcome o = runProgram(dir, showEnvironment(), options);
        EXPECT_EQ(o.deathSignal, 0) << o.err;
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
        if (!c.keys.empty()) {
            EXPECT_EQ(testfiles::readBytes(dir / "MIDAS.CFG").size(), 14u);
        }
    }
}

// A program started with its keys and its standard output through pipes the test holds.
struct Started {
    pid_t pid = -1;
    int keys = -1;       // what the program reads its keys from
    int keysQueued = -1; // the same pipe's reading end, to see what is still unread
    int output = -1;

    void start(const fs::path& folder, std::vector<std::string> env) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        const fs::path program = fs::path(VARTELIO_BINARY_DIR) / "vartelio";
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            if (chdir(folder.c_str()) != 0) _exit(120);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(quiet, 2);
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            execve(program.c_str(), argv, envp.data());
            _exit(121);
        }
        close(out[1]);
        keys = in[1];
        keysQueued = in[0];
        output = out[0];
    }
    void type(const std::string& text) const { ASSERT_EQ(write(keys, text.data(), text.size()), ssize_t(text.size())); }
    // Waits, for at most 10 s, until the program has read every key typed so far.
    bool readEveryKey() const {
        for (int waited = 0; waited < 2000; ++waited) {
            int unread = 0;
            if (ioctl(keysQueued, FIONREAD, &unread) != 0) return false;
            if (unread == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // The next line it writes, within 10 s.
    std::string line() const {
        std::string text;
        char c = 0;
        for (;;) {
            pollfd ready{output, POLLIN, 0};
            if (poll(&ready, 1, 10000) != 1 || read(output, &c, 1) != 1) return text + "<none>";
            if (c == '\n') return text;
            text += c;
        }
    }
    // Ends it with SIGTERM; its exit code, -1 when a signal ended it.
    int end() {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        for (const int fd : {keys, keysQueued, output}) close(fd);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Two first runs in one folder (two terminals, a double start), both at the last question of
// their dialogs, answer it at the same moment: both saves succeed, both shows run, and the file
// left is one whole answer.
TEST_F(Faults, TwoSetupsInOneFolderBothSaveAndBothShowsStart) {
    testfiles::writeBytes(folder / "vartelio.s3m", module);
    const std::string everyAnswerButTheLast(5, '\r');
    Started first, second;
    for (Started* run : {&first, &second}) {
        run->start(folder, showEnvironment());
        ASSERT_GT(run->pid, 0);
        run->type(everyAnswerButTheLast);
    }
    ASSERT_TRUE(first.readEveryKey());
    ASSERT_TRUE(second.readEveryKey());
    first.type("\r");
    second.type("\r");
    EXPECT_EQ(first.line(), "Configuration written to MIDAS.CFG");
    EXPECT_EQ(second.line(), "Configuration written to MIDAS.CFG");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(first.end(), 128 + SIGTERM);
    EXPECT_EQ(second.end(), 128 + SIGTERM);
    EXPECT_EQ(testfiles::readBytes(folder / "MIDAS.CFG").size(), 14u);
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"MIDAS.CFG", "vartelio.s3m"}));
}

// The setup's save under a file-size limit too small for MIDAS.CFG (ulimit -f): one line naming
// the cause, exit code 0, no file left behind, and no SIGXFSZ.
TEST_F(Faults, ASaveUnderAFileSizeLimitEndsOnDiskFullAndLeavesNoFile) {
    testfiles::writeBytes(folder / "vartelio.s3m", module);
    RunOptions options;
    options.keys = TakeEveryAnswer;
    options.fileSizeLimit = 10;
    const Outcome o = runProgram(folder, showEnvironment(), options);
    EXPECT_EQ(o.deathSignal, 0) << o.err;
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "MIDAS Error: Disk full\n");
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"vartelio.s3m"}));
}

// No new thread to be had (a limit on the user's processes, ulimit -u): the silent output of No
// Sound and the host output cannot start, and end on the device's failure line; the host output's
// close needs no new thread, so Ctrl+C still ends the show cleanly. Never an abort.
TEST_F(Faults, NoThreadToBeHadEndsOnALineNeverOnAnAbort) {
    if (getuid() != 0) GTEST_SKIP() << "a limit on threads alone needs a user of its own (run as root)";
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    testfiles::writeBytes(folder / "vartelio.s3m", module);
    const Bytes NoSound = {0x04, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        Bytes config;
        int limitFromMs; // 0: from the start
        int signal;      // sent at 2 s, 0 for none
        int exitCode;
        const char* out;
    };
    const Case cases[] = {
        {"No Sound, no thread from the start", NoSound, 0, 0, 0, "MIDAS Error: Sound Device hardware failure\n"},
        {"Sound Blaster, no thread from the start", SoundBlaster16, 0, 0, 0, "MIDAS Error: Sound Device hardware failure\n"},
        {"Sound Blaster playing, no new thread, then Ctrl+C", SoundBlaster16, 1500, SIGINT, 128 + SIGINT, ""},
        {"No Sound playing, no new thread, then Ctrl+C", NoSound, 1500, SIGINT, 128 + SIGINT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::writeBytes(folder / "MIDAS.CFG", c.config);
        RunOptions options;
        options.asNobody = true;
        options.threadLimit = 1;
        options.threadLimitFrom = std::chrono::milliseconds(c.limitFromMs);
        if (c.signal) options.events.push_back({std::chrono::milliseconds(2000), 0, c.signal});
        const Outcome o = runProgram(folder, showEnvironment(), options);
        EXPECT_EQ(o.deathSignal, 0) << o.err;
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
        EXPECT_EQ(o.out, c.out);
    }
}

// Every 1 KiB cut of the real module, run on the headless platform in a child process each.
TEST_F(Faults, TheModuleCutAtEveryKibibyteEndsWithItsLine) {
    testfiles::writeBytes(folder / "MIDAS.CFG", SoundBlaster16);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    for (std::size_t cut = 0; cut < module.size(); cut += 1024) {
        SCOPED_TRACE(cut);
        testfiles::writeBytes(folder / "vartelio.s3m", Bytes(module.begin(), module.begin() + std::ptrdiff_t(cut)));
        EXPECT_EXIT(
            {
                platform::headless::reset();
                platform::headless::pressEscFromQuery(0);
                std::atexit([] { std::fputs(platform::headless::consoleTranscript().c_str(), stderr); });
                std::exit(show::mainSequence());
            },
            ::testing::ExitedWithCode(0), "MIDAS Error: (Unexpected end of file|Invalid module file)");
    }
    ASSERT_EQ(chdir("/"), 0);
}

} // namespace
