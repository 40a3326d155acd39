// The first-run setup in a real terminal: tmux runs the built program in an empty folder with a
// copy of the module, the test reads the screen with capture-pane and types with send-keys, then
// checks MIDAS.CFG, the printed line, and that the terminal is left exactly as it was found. And
// the same setup driven through a pipe, where nothing but the lines reaches standard output.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The show's window with no display and its sound with no device. In a sanitizer build the leak
// check is left out for the program: the offscreen video driver's libraries keep allocations of
// their own to the end, and these tests are about the terminal.
constexpr const char* ProgramEnvironment =
    "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
    "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"";

std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

std::string quoted(const std::string& text) {
    std::string q = "'";
    for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How the script runs the program: standard output into a file; only once the test has made the
// file "go" (so that it can type ahead); under a shell with job control, which notes the terminal
// in "stopped.txt" when the program stops and continues it (fg) once the test has made the file
// "resume".
struct Launch {
    bool outputToFile = false;
    bool waitForGo = false;
    bool jobControl = false;
};

// One tmux server of our own on a socket in the test's folder, with one 80x25 pane running the
// program through a small script that notes the terminal's settings before and after it.
class TerminalRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed (scripts/deps.sh test installs it)";
        program = fs::path(VARTELIO_BINARY_DIR) / "vartelio";
        ASSERT_TRUE(fs::exists(program)) << program;
        char pattern[] = "/tmp/vartelio-terminal-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::create_directory(folder / "show");
        fs::copy_file(fs::path(VARTELIO_SOURCE_DIR) / "vartelio.s3m", folder / "show" / "vartelio.s3m");
    }

    void writeScript(const Launch& launch) {
        std::ofstream script(folder / "run.sh");
        if (launch.jobControl) script << "set -m\n";
        script << "cd " << quoted((folder / "show").string()) << "\n"
               << "stty -g > ../before.txt\n"
               << "ulimit -c 0\n";
        if (launch.waitForGo) script << "touch ../ready.txt\nwhile [ ! -e ../go ]; do sleep 0.02; done\n";
        // Without the flash notice, which would hold the show back by seconds before the music.
        script << "sh -c 'echo $$ > ../pid.txt; exec env " << ProgramEnvironment << " " << quoted(program.string())
               << " --no-warning" << (launch.outputToFile ? " > ../log.txt" : "") << "'\n"
               << "status=$?\n";
        if (launch.jobControl) {
            script << "while [ \"$status\" -gt 128 ] && [ -e /proc/$(cat ../pid.txt) ]; do\n"
                   << "  stty -g > ../stopped.tmp && mv ../stopped.tmp ../stopped.txt\n"
                   << "  while [ ! -e ../resume ]; do sleep 0.02; done\n"
                   << "  rm -f ../resume ../stopped.txt\n"
                   << "  fg\n"
                   << "  status=$?\n"
                   << "done\n";
        }
        script << "echo \"exit=$status\"\n"
               << "stty -g > ../after.txt\n"
               << "exec sleep 600\n";
    }
    void TearDown() override {
        if (!folder.empty()) {
            tmux("kill-server");
            fs::remove_all(folder);
        }
    }

    std::string tmux(const std::string& arguments) {
        return run("tmux -f /dev/null -S " + quoted((folder / socket).string()) + " " + arguments);
    }
    void start(int columns = 80, int rows = 25, const Launch& launch = {}) {
        writeScript(launch);
        tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -s setup " +
             quoted(std::string("TERM=xterm-256color ") + (launch.jobControl ? "bash " : "sh ") +
                    (folder / "run.sh").string()));
    }
    // Waits up to 15 s for a file of the test's folder.
    bool waitForFile(const char* name) {
        for (int i = 0; i < 300; ++i) {
            if (fs::exists(folder / name)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    int programPid() { return std::stoi(readFile(folder / "pid.txt")); }
    // Ends this terminal and its server; the next start is in a new one, on a socket of its own.
    void freshTerminal(std::initializer_list<const char*> filesToForget) {
        tmux("kill-server");
        socket = "tmux-" + std::to_string(++terminals) + ".sock";
        for (const char* name : filesToForget) fs::remove(folder / name);
    }
    std::string screen() { return tmux("capture-pane -p -t setup"); }
    std::string paneFlag(const char* name) {
        std::string value = tmux(std::string("display-message -p -t setup '#{") + name + "}'");
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
        return value;
    }
    // Waits up to 15 s for a text on the screen.
    bool waitFor(const std::string& text) {
        for (int i = 0; i < 300; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void keys(const std::string& names) {
        tmux("send-keys -t setup " + names);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    // The terminal as the shell finds it once the program has ended (its settings as well, unless
    // the shell itself may have kept others).
    void expectTerminalRestored(bool settingsToo = true) {
        ASSERT_TRUE(waitFor("exit="));
        for (int i = 0; i < 100 && !fs::exists(folder / "after.txt"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (settingsToo) {
            EXPECT_EQ(readFile(folder / "after.txt"), readFile(folder / "before.txt")) << "stty settings differ";
        }
        EXPECT_EQ(paneFlag("alternate_on"), "0");
        EXPECT_EQ(paneFlag("cursor_flag"), "1");
        // The shell's line after the program carries no colour left over from it.
        const std::string coloured = tmux("capture-pane -p -e -t setup");
        const std::size_t at = coloured.find("exit=");
        ASSERT_NE(at, std::string::npos);
        const std::size_t lineStart = coloured.rfind('\n', at) == std::string::npos ? 0 : coloured.rfind('\n', at) + 1;
        EXPECT_EQ(coloured.substr(lineStart, coloured.find('\n', at) - lineStart).find('\x1b'), std::string::npos);
    }
    std::string exitLine() {
        const std::string s = screen();
        const std::size_t at = s.find("exit=");
        return at == std::string::npos ? "" : s.substr(at, s.find('\n', at) - at);
    }
    void endProgram() {
        const std::string pid = readFile(folder / "pid.txt");
        if (!pid.empty() && exitLine().empty()) ::kill(std::stoi(pid), SIGTERM);
    }

    fs::path program;
    fs::path folder;
    std::string socket = "tmux.sock"; // the tmux server's, in the folder
    int terminals = 0;
};

TEST_F(TerminalRun, FirstRunWritesTheFileAndItsLineAndGivesTheTerminalBack) {
    start();
    ASSERT_TRUE(waitFor("Select Sound Card")) << screen();
    EXPECT_EQ(paneFlag("alternate_on"), "1");
    EXPECT_EQ(paneFlag("cursor_flag"), "0");
    EXPECT_NE(screen().find("MIDAS Sound System v0.40a configuration"), std::string::npos);
    EXPECT_NE(screen().find("Use arrows to select, Enter to confirm or Esc to cancel"), std::string::npos);

    // Sound Blaster 16 wherever the highlight starts (it depends on the machine's sound output).
    keys("Up Up Up Up Up Up Up Up Up Up Up Down Down Down Down Down Down Down Down Down Enter");
    ASSERT_TRUE(waitFor("Select Sound Card I/O Port Address")) << screen();
    keys("Down Down Down Down Down Enter");
    ASSERT_TRUE(waitFor("Enter Sound Card I/O Port Address (in HEXADECIMAL)")) << screen();
    EXPECT_EQ(paneFlag("cursor_flag"), "1");
    EXPECT_EQ(paneFlag("cursor_x") + "," + paneFlag("cursor_y"), "16,12");
    keys("2 2 0 5");
    ASSERT_TRUE(waitFor("220 ")) << screen();
    keys("Enter");
    ASSERT_TRUE(waitFor("Select Sound Card IRQ Number")) << screen();
    keys("Enter");
    ASSERT_TRUE(waitFor("Select Sound Card DMA Channel Number")) << screen();
    keys("Enter");
    ASSERT_TRUE(waitFor("Select mixing rate")) << screen();
    keys("Enter");
    ASSERT_TRUE(waitFor("Select output mode")) << screen();
    keys("Down Enter");

    ASSERT_TRUE(waitFor("Configuration written to MIDAS.CFG")) << screen();
    EXPECT_EQ(paneFlag("alternate_on"), "0");
    const std::string expected = {0x03, 0x00, 0x05, 0x00, 0x20, 0x02, 0x05, 0x00, 0x01, 0x00, 0x44, char(0xAC), 0x0A, 0x00};
    EXPECT_EQ(readFile(folder / "show" / "MIDAS.CFG"), expected);

    // The show runs on in its (offscreen) window; end it as a user's SIGTERM would.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    endProgram();
    expectTerminalRestored();
    EXPECT_TRUE(exitLine() == "exit=143" || exitLine() == "exit=0") << exitLine();
    EXPECT_NE(screen().find("Configuration written to MIDAS.CFG"), std::string::npos) << screen();
}

TEST_F(TerminalRun, CtrlCInTheDialogEndsWith130AndSavesNothing) {
    start();
    ASSERT_TRUE(waitFor("Select Sound Card")) << screen();
    keys("Enter");
    ASSERT_TRUE(waitFor("Select Sound Card I/O Port Address")) << screen();
    keys("C-c");
    expectTerminalRestored();
    EXPECT_EQ(exitLine(), "exit=130");
    EXPECT_FALSE(fs::exists(folder / "show" / "MIDAS.CFG"));
    EXPECT_EQ(screen().find("MIDAS Sound System"), std::string::npos) << "the dialog stayed on the screen";
}

TEST_F(TerminalRun, SigtermInTheDialogEndsWith143AndSavesNothing) {
    start();
    ASSERT_TRUE(waitFor("Select Sound Card")) << screen();
    ::kill(std::stoi(readFile(folder / "pid.txt")), SIGTERM);
    expectTerminalRestored();
    EXPECT_EQ(exitLine(), "exit=143");
    EXPECT_FALSE(fs::exists(folder / "show" / "MIDAS.CFG"));
}

TEST_F(TerminalRun, ACrashInTheDialogStillGivesTheTerminalBack) {
    start();
    ASSERT_TRUE(waitFor("Select Sound Card")) << screen();
    keys("Enter");
    ASSERT_TRUE(waitFor("Select Sound Card I/O Port Address")) << screen();
    ::kill(std::stoi(readFile(folder / "pid.txt")), SIGSEGV);
    expectTerminalRestored();
    // 139 (killed by SIGSEGV); a sanitizer build reports the fault and ends with its own code.
    EXPECT_NE(exitLine(), "exit=0");
    EXPECT_FALSE(fs::exists(folder / "show" / "MIDAS.CFG"));
}

TEST_F(TerminalRun, ASmallTerminalIsAskedToGrowAndTheDialogGoesOnWhenItHas) {
    start(70, 20);
    ASSERT_TRUE(waitFor("Please enlarge the terminal to 80x25 for the sound setup (now 70x20).")) << screen();
    tmux("resize-window -t setup -x 80 -y 25");
    ASSERT_TRUE(waitFor("Select Sound Card")) << screen();
    EXPECT_EQ(screen().find("Please enlarge"), std::string::npos);
    keys("C-c");
    expectTerminalRestored();
    EXPECT_EQ(exitLine(), "exit=130");
    EXPECT_EQ(screen().find("\xe2\x96\x88"), std::string::npos) << "dialog rows left on the screen:\n" << screen();
}

TEST_F(TerminalRun, EscSavesNothingAndTheMissingFileEndsTheStart) {
    start();
    ASSERT_TRUE(waitFor("Select Sound Card")) << screen();
    keys("Escape");
    expectTerminalRestored();
    EXPECT_EQ(exitLine(), "exit=0");
    EXPECT_FALSE(fs::exists(folder / "show" / "MIDAS.CFG"));
    // The error exit clears the screen, so its line stands alone at the top.
    EXPECT_EQ(screen().rfind("MIDAS Error: File does not exist\n", 0), 0u) << screen();
}

// Standard output into a file from a terminal: the dialog is still drawn on the terminal the keys
// come from, and the file holds the line alone.
TEST_F(TerminalRun, WithItsOutputInAFileTheDialogIsOnTheTerminal) {
    start(80, 25, {.outputToFile = true});
    ASSERT_TRUE(waitFor("Select Sound Card")) << screen();
    EXPECT_EQ(paneFlag("alternate_on"), "1");
    keys("Enter Enter Enter Enter Enter Enter");
    for (int i = 0; i < 300 && readFile(folder / "log.txt").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(readFile(folder / "log.txt"), "Configuration written to MIDAS.CFG\n");
    EXPECT_EQ(readFile(folder / "show" / "MIDAS.CFG").size(), 14u);
    // The show runs on in its (offscreen) window; end it as a user's SIGTERM would.
    endProgram();
    expectTerminalRestored();
    EXPECT_EQ(exitLine(), "exit=143");
}

// Keys typed before the dialog opened (a second Enter after the command) answer nothing: the
// dialog waits for keys typed while it is seen.
TEST_F(TerminalRun, KeysTypedAheadAreDropped) {
    start(80, 25, {.waitForGo = true});
    ASSERT_TRUE(waitForFile("ready.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    keys("Enter Enter Enter Enter Enter Enter Enter Enter"); // enough for every question
    std::ofstream(folder / "go").close();
    ASSERT_TRUE(waitFor("Select Sound Card")) << screen();
    keys("Escape");
    expectTerminalRestored();
    EXPECT_EQ(exitLine(), "exit=0");
    EXPECT_EQ(screen().rfind("MIDAS Error: File does not exist\n", 0), 0u) << screen();
    EXPECT_FALSE(fs::exists(folder / "show" / "MIDAS.CFG"));
}

// Stopped in the dialog (Ctrl+Z, or a stop signal from outside) the program gives the terminal to
// the shell as it found it; continued (fg), it takes it again, draws the dialog whole and reads
// single keys: Esc alone cancels. SIGSTOP leaves no chance to give the terminal back first (and the
// shell then keeps the settings it found at the stop).
TEST_F(TerminalRun, StoppedAndContinuedTheDialogGivesTheTerminalBackAndTakesItAgain) {
    struct Case {
        const char* name;
        const char* key;  // typed, or
        int signal;       // sent
        bool givesBack;
    };
    const Case cases[] = {
        {"Ctrl+Z", "C-z", 0, true},
        {"SIGTSTP from outside", nullptr, SIGTSTP, true},
        {"SIGSTOP from outside", nullptr, SIGSTOP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshTerminal({"before.txt", "after.txt", "stopped.txt", "resume", "pid.txt"});
        start(80, 25, {.jobControl = true});
        ASSERT_TRUE(waitFor("Select Sound Card")) << screen();
        keys("Down");
        if (c.key) keys(c.key);
        else ::kill(programPid(), c.signal);
        ASSERT_TRUE(waitForFile("stopped.txt"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (c.givesBack) {
            EXPECT_EQ(readFile(folder / "stopped.txt"), readFile(folder / "before.txt")) << "stty settings differ";
            EXPECT_EQ(paneFlag("alternate_on"), "0");
            EXPECT_EQ(paneFlag("cursor_flag"), "1");
            EXPECT_EQ(screen().find("Select Sound Card"), std::string::npos) << screen();
        }
        std::ofstream(folder / "resume").close();
        ASSERT_TRUE(waitFor("Select Sound Card")) << screen();
        EXPECT_EQ(paneFlag("alternate_on"), "1");
        EXPECT_EQ(paneFlag("cursor_flag"), "0");
        keys("Escape"); // a single key: the terminal is raw again
        expectTerminalRestored(c.givesBack);
        EXPECT_EQ(exitLine(), "exit=0");
        EXPECT_EQ(screen().rfind("MIDAS Error: File does not exist\n", 0), 0u) << screen();
    }
}

// Every signal whose default ends the program gives the terminal back first, and the program
// ends with its usual code.
TEST_F(TerminalRun, SignalsThatEndTheProgramGiveTheTerminalBackFirst) {
    for (const int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPWR, SIGPROF, SIGRTMIN + 2}) {
        SCOPED_TRACE(signal);
        freshTerminal({"before.txt", "after.txt", "pid.txt"});
        start();
        ASSERT_TRUE(waitFor("Select Sound Card")) << screen();
        ::kill(programPid(), signal);
        expectTerminalRestored();
        EXPECT_EQ(exitLine(), "exit=" + std::to_string(128 + signal));
        EXPECT_FALSE(fs::exists(folder / "show" / "MIDAS.CFG"));
    }
}

// A terminal far too small: the whole request with the size, and Esc cancels as in the dialog.
TEST_F(TerminalRun, AFarTooSmallTerminalShowsTheWholeRequestAndEscCancels) {
    start(40, 10);
    ASSERT_TRUE(waitFor("Esc cancels the setup.")) << screen();
    EXPECT_NE(screen().find("Please enlarge the terminal to 80x25 for\nthe sound setup (now 40x10)."), std::string::npos)
        << screen();
    keys("Escape");
    expectTerminalRestored();
    EXPECT_EQ(exitLine(), "exit=0");
    EXPECT_EQ(screen().rfind("MIDAS Error: File does not exist\n", 0), 0u) << screen();
    EXPECT_FALSE(fs::exists(folder / "show" / "MIDAS.CFG"));
}

// The program with its standard input and output on files: keys come through the same decoder,
// the end of the input is Esc, and the output holds the lines alone.
class PipedRun : public ::testing::Test {
protected:
    void SetUp() override {
        program = fs::path(VARTELIO_BINARY_DIR) / "vartelio";
        ASSERT_TRUE(fs::exists(program)) << program;
        char pattern[] = "/tmp/vartelio-piped-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::copy_file(fs::path(VARTELIO_SOURCE_DIR) / "vartelio.s3m", folder / "vartelio.s3m");
    }
    void TearDown() override {
        if (!folder.empty()) fs::remove_all(folder);
    }
    // Runs the program on the keys; a show that starts is ended by SIGTERM after `seconds`.
    int runWith(const std::string& keys, int seconds) {
        std::ofstream(folder / "keys.bin", std::ios::binary) << keys;
        const std::string command = "cd " + quoted(folder.string()) +
                                    " && env " + std::string(ProgramEnvironment) + " timeout -s TERM "
                                    "--preserve-status " + std::to_string(seconds) + " " + quoted(program.string()) + " --no-warning" +
                                    " < keys.bin > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path program;
    fs::path folder;
};

TEST_F(PipedRun, KeysThroughAPipeConfigureTheSoundBlaster16) {
    std::string keys;
    for (int i = 0; i < 12; ++i) keys += "\x1b[A";
    for (int i = 0; i < 9; ++i) keys += "\x1bOB";
    keys += "\r\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\n3e0\n\r\r\r\x1b[B\r";
    EXPECT_EQ(runWith(keys, 2), 128 + SIGTERM);
    const std::string expected = {0x03, 0x00, 0x05, 0x00, char(0xE0), 0x03, 0x05, 0x00, 0x01, 0x00, 0x44, char(0xAC), 0x0A, 0x00};
    EXPECT_EQ(readFile(folder / "MIDAS.CFG"), expected);
    EXPECT_EQ(readFile(folder / "out.txt"), "Configuration written to MIDAS.CFG\n");
}

TEST_F(PipedRun, TheEndOfTheInputIsEsc) {
    EXPECT_EQ(runWith("\r", 10), 0); // the card, then the port list meets the end
    EXPECT_FALSE(fs::exists(folder / "MIDAS.CFG"));
    EXPECT_EQ(readFile(folder / "out.txt"), "Configuration NOT saved\nMIDAS Error: File does not exist\n");
}

} // namespace
