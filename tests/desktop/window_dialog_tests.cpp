// The setup dialog in the show's window, as a program started from the desktop's menu meets it:
// no controlling terminal (setsid), standard input /dev/null, an X server of the test's own. Keys
// go to the window through XTest and the window is read back with XGetImage: at every key the
// window's cells equal those of the headless dialog for the same keys, the 14 bytes saved are the
// same, and the show then goes on in the same window; Esc gives "Configuration NOT saved", then
// the error screen, held until a key.
#include "platform/common/text_state.h"
#include "platform/headless/controls.h"
#include "platform/headless/text_controls.h"
#include "platform/terminal/text_font.h"
#include "setup/setup.h"
#include "tests/x_server.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::TextColumns;
using platform::TextRows;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A key as the test types it: its X keysym (with Shift for a capital) and its DOS code.
struct Key {
    KeySym sym;
    bool shift;
    std::uint16_t dos;
};
const Key Enter{XK_Return, false, platform::KeyEnter};
const Key Esc{XK_Escape, false, platform::KeyEsc};
const Key Backspace{XK_BackSpace, false, platform::KeyBackspace};
const Key Up{XK_Up, false, platform::KeyUp};
const Key Down{XK_Down, false, platform::KeyDown};
Key typed(char c) { return {KeySym(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c), c >= 'A' && c <= 'Z', std::uint16_t(c)}; }

// What the terminal's dialog shows for the same keys: the headless text screen, in a fresh folder.
struct Reference {
    std::vector<platform::headless::TextSnapshot> screens;
    std::string config;
};
Reference headlessDialog(const std::vector<Key>& keys) {
    const fs::path back = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "vartelio-reference-XXXXXX").string();
    const fs::path folder = mkdtemp(pattern.data());
    fs::current_path(folder);
    std::vector<std::uint16_t> codes;
    for (const Key& k : keys) codes.push_back(k.dos);
    platform::headless::reset();
    platform::headless::resetTextScreen();
    platform::headless::scriptKeys(codes);
    setup::ensureSoundConfig();
    Reference reference{platform::headless::textSnapshots(), readAll(folder / "MIDAS.CFG")};
    fs::current_path(back);
    fs::remove_all(folder);
    return reference;
}

// The screen a sound error leaves: mode 3's blanks, the line on the top row, the lines under it,
// the cursor below them.
platform::headless::TextSnapshot errorScreen(const std::vector<std::string>& lines) {
    platform::text::setTextModeState();
    for (const std::string& line : lines) platform::text::writeLine(line.c_str());
    return {platform::text::memory(), platform::text::cursor().column, platform::text::cursor().row};
}

// The window as the X server has it, 0xRRGGBB.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

struct Desktop {
    Display* display = nullptr;
    Window window = 0;

    ~Desktop() {
        if (display) XCloseDisplay(display);
    }

    Window findShowWindow(const std::string& title = "vartelio") {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes{};
            if (XFetchName(display, children[i], &name) && name && std::string(name) == title &&
                XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
                found = children[i];
            }
            if (name) XFree(name);
        }
        if (children) XFree(children);
        return found;
    }

    bool waitForWindow(std::chrono::seconds limit, const std::string& title = "vartelio") {
        for (const auto end = Clock::now() + limit; Clock::now() < end;) {
            if ((window = findShowWindow(title))) {
                XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
                XWarpPointer(display, None, window, 0, 0, 0, 0, 10, 10);
                XSync(display, False);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    Shot shot() {
        Shot s;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, window, &attributes)) return s;
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
        if (!image) return s;
        s.width = attributes.width;
        s.height = attributes.height;
        s.pixels.resize(std::size_t(s.width) * std::size_t(s.height));
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) s.pixels[std::size_t(y * s.width + x)] = std::uint32_t(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return s;
    }

    // Pressed and let go in one batch, as remote desktops and xdotool send a key: both events
    // reach the program before it looks again.
    void tap(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(display, sym);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
    }

    void hold(KeySym sym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
        XSync(display, False);
    }

    void press(const Key& key) {
        const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(display, key.sym);
        if (key.shift) XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (key.shift) XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XSync(display, False);
    }
};

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8) most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return most;
}

std::uint32_t rgb(platform::TextColour c) { return std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue; }

// The cells of the window that do not show what `expected` holds: every pixel of the 8x16 font,
// read at its centre in the window's 4:3 area, must be nearest its own colour of the two and close
// to it (a linear stretch mixes only the edges); the cursor is the cell's bottom two lines in its
// foreground colour. Answers the count, and the first such cell in `first`.
int wrongCells(const Shot& shot, const platform::headless::TextSnapshot& expected, const platform::TextGlyphs& glyphs,
               std::string& first) {
    if (shot.width == 0) return TextColumns * TextRows;
    int vx = 0, vy = 0, vw = shot.width, vh = shot.height;
    if (vw * 3 > vh * 4) {
        vw = vh * 4 / 3;
        vx = (shot.width - vw) / 2;
    } else {
        vh = vw * 3 / 4;
        vy = (shot.height - vh) / 2;
    }
    int wrong = 0;
    for (int row = 0; row < TextRows; ++row) {
        for (int column = 0; column < TextColumns; ++column) {
            const std::size_t cell = std::size_t(row * TextColumns + column) * 2;
            const std::uint8_t character = expected.cells[cell], attribute = expected.cells[cell + 1];
            const std::uint32_t fg = rgb(platform::vgaTextColour(attribute & 15)), bg = rgb(platform::vgaTextColour(attribute >> 4));
            const bool cursorHere = column == expected.cursorColumn && row == expected.cursorRow;
            bool right = true;
            for (int y = 0; y < platform::GlyphHeight && right; ++y) {
                for (int x = 0; x < platform::GlyphWidth && right; ++x) {
                    const bool ink = (glyphs[character][std::size_t(y)] & (0x80 >> x)) || (cursorHere && y >= 14);
                    const int sx = vx + int((column * 8 + x + 0.5) * vw / platform::TextPixelWidth);
                    const int sy = vy + int((row * 16 + y + 0.5) * vh / platform::TextPixelHeight);
                    const std::uint32_t seen = shot.pixels[std::size_t(sy * shot.width + sx)];
                    const std::uint32_t want = ink ? fg : bg, other = ink ? bg : fg;
                    const int distance = channelDistance(seen, want);
                    right = distance <= 48 && (want == other || distance < channelDistance(seen, other));
                }
            }
            if (!right && wrong++ == 0) {
                first = "cell (" + std::to_string(column) + ", " + std::to_string(row) + ") '" + std::string(1, char(character)) + "'";
            }
        }
    }
    return wrong;
}

class WindowDialog : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh test installs it)";
        ASSERT_TRUE(platform::loadTextFont((fs::path(VARTELIO_BINARY_DIR) / "cp437-8x16.psf").c_str(), glyphs))
            << "the build folder has no text screen font";
        std::string pattern = (fs::temp_directory_path() / "vartelio-window-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        fs::create_directories(folder / "show");
        fs::create_directories(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all);
        fs::copy_file(fs::path(VARTELIO_SOURCE_DIR) / "vartelio.s3m", folder / "show" / "vartelio.s3m");
        ASSERT_TRUE(server.start("1024x768x24"));
        desktop.display = XOpenDisplay(server.display.c_str());
        ASSERT_NE(desktop.display, nullptr);
        // A window that went away between the listing and the look at it is no error of the test's.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }

    void TearDown() override {
        if (program > 0) {
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
    }

    // The program as the menu starts it: a session of its own with no terminal, input /dev/null;
    // then its window.
    void start(const char* option = nullptr) {
        startProgram(option);
        ASSERT_TRUE(desktop.waitForWindow(std::chrono::seconds(20)))
            << "no window named vartelio; output: " << readAll(folder / "out.txt") << readAll(folder / "err.txt");
    }

    void startProgram(const char* option) {
        const std::string display = "DISPLAY=" + server.display, home = "HOME=" + (folder / "home").string(),
                          run = "XDG_RUNTIME_DIR=" + (folder / "run").string();
        program = fork();
        if (program == 0) {
            setsid();
            if (chdir((folder / "show").c_str()) != 0) _exit(120);
            const int in = open("/dev/null", O_RDONLY);
            const int out = open((folder / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open((folder / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            const char* environment[] = {display.c_str(), home.c_str(), run.c_str(), "SDL_AUDIODRIVER=dummy",
                                         "ASAN_OPTIONS=detect_leaks=0", nullptr};
            const std::string path = programPath.string();
            char* arguments[] = {const_cast<char*>(path.c_str()), const_cast<char*>(option), nullptr};
            execve(path.c_str(), arguments, const_cast<char**>(environment));
            _exit(121);
        }
        ASSERT_GT(program, 0);
    }

    // Waits until the window shows `expected`; false (with what differs) after 20 s.
    ::testing::AssertionResult shows(const platform::headless::TextSnapshot& expected) {
        std::string first;
        int wrong = 0;
        for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;) {
            wrong = wrongCells(desktop.shot(), expected, glyphs, first);
            if (wrong == 0) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return ::testing::AssertionFailure() << wrong << " cells differ, the first " << first;
    }

    // Types each key once the window shows the dialog's screen at that key.
    void typeKeys(const std::vector<Key>& keys, const Reference& reference) {
        ASSERT_EQ(reference.screens.size(), keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ASSERT_TRUE(shows(reference.screens[i])) << "at key " << i;
            desktop.press(keys[i]);
        }
    }

    int waitForExit(std::chrono::seconds limit) {
        int status = 0;
        for (const auto end = Clock::now() + limit; Clock::now() < end;) {
            if (waitpid(program, &status, WNOHANG) == program) {
                program = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    void writeNoSoundConfig() {
        const char noSound[] = {4, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0x44, char(0xAC), 0, 0};
        std::ofstream(folder / "show" / "MIDAS.CFG", std::ios::binary).write(noSound, sizeof noSound);
    }

    // The flash notice's amber heading and key line are on the window.
    bool noticeShown() {
        int amber = 0;
        for (const std::uint32_t pixel : desktop.shot().pixels) amber += channelDistance(pixel, 0xFFBA30) <= 24;
        return amber > 200;
    }

    // Waits up to 20 s for the notice to be shown (`shown`) or gone.
    bool waitForNotice(bool shown) {
        for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;) {
            if (noticeShown() == shown) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    platform::TextGlyphs glyphs{};
    fs::path programPath = fs::path(VARTELIO_BINARY_DIR) / "vartelio";
    fs::path folder;
    testfiles::XServer server;
    Desktop desktop;
    pid_t program = -1;
};

TEST_F(WindowDialog, TheKeysGiveTheTerminalsScreensAndBytesThenTheShowGoesOnInTheWindow) {
    // The card (Sound Blaster 16, as found), a typed port with a correction, an IRQ and a DMA
    // channel moved from the found ones, a rate and a mode moved from the defaults.
    const std::vector<Key> keys = {Enter, Down, Down, Down, Down, Down, Enter, typed('2'), typed('A'), typed('9'),
                                   Backspace, typed('0'), Enter, Down, Enter, Up, Enter, Up, Enter, Down, Enter};
    const Reference reference = headlessDialog(keys);
    ASSERT_EQ(reference.config.size(), 14u);
    start();
    ASSERT_NO_FATAL_FAILURE(typeKeys(keys, reference));
    // The show in the same window: the dialog goes, the window stays, the pictures come.
    const Window dialogWindow = desktop.window;
    bool pictures = false;
    for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end && !pictures;) {
        std::string first;
        const Shot shot = desktop.shot();
        if (wrongCells(shot, reference.screens.back(), glyphs, first) > 1000) {
            for (const std::uint32_t pixel : shot.pixels) pictures = pictures || (pixel != 0 && pixel != 0x0000AA);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(pictures) << "the show's pictures never came into the window";
    EXPECT_EQ(desktop.findShowWindow(), dialogWindow);
    EXPECT_EQ(readAll(folder / "show" / "MIDAS.CFG"), reference.config);
    EXPECT_EQ(readAll(folder / "out.txt"), "Configuration written to MIDAS.CFG\n");
    // Esc is held until the show sees it in a frame.
    const KeyCode esc = XKeysymToKeycode(desktop.display, XK_Escape);
    XTestFakeKeyEvent(desktop.display, esc, True, CurrentTime);
    XSync(desktop.display, False);
    EXPECT_EQ(waitForExit(std::chrono::seconds(10)), 0);
    XTestFakeKeyEvent(desktop.display, esc, False, CurrentTime);
    XSync(desktop.display, False);
    EXPECT_EQ(readAll(folder / "err.txt"), "");
}

// The error screen says which file, in which folder, how to run the setup again, and that any
// key closes it: a letter does, as Enter does.
TEST_F(WindowDialog, EscGivesConfigurationNotSavedThenTheErrorScreenHeldUntilAnyKey) {
    const std::vector<Key> keys = {Esc};
    const Reference reference = headlessDialog(keys);
    for (const Key& close : {typed('q'), Enter}) {
        SCOPED_TRACE(close.dos);
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(typeKeys(keys, reference));
        ASSERT_TRUE(shows(errorScreen({"MIDAS Error: File does not exist",
                                       "The file: MIDAS.CFG, looked for in " + (folder / "show").string(),
                                       "To run the sound setup again: vartelio --setup", "Press any key to close."})));
        EXPECT_EQ(waitForExit(std::chrono::seconds(1)), -1) << "the error screen was not held";
        desktop.press(close);
        EXPECT_EQ(waitForExit(std::chrono::seconds(10)), 0) << readAll(folder / "err.txt");
        EXPECT_EQ(readAll(folder / "out.txt"), "Configuration NOT saved\nMIDAS Error: File does not exist\n");
        EXPECT_FALSE(fs::exists(folder / "show" / "MIDAS.CFG"));
    }
}

// A configured user started from the menu with a module that cannot be played: no notice, the
// error screen in the window at once, naming the module and its folder, held until a key.
TEST_F(WindowDialog, AModuleThatCannotBePlayedEndsOnItsLineInTheWindowBeforeTheNotice) {
    writeNoSoundConfig();
    std::ofstream(folder / "show" / "vartelio.s3m", std::ios::trunc) << "not a module";
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(shows(errorScreen({"MIDAS Error: Unexpected end of file",
                                   "The file: vartelio.s3m, looked for in " + (folder / "show").string(),
                                   "To run the sound setup again: vartelio --setup", "Press any key to close."})));
    EXPECT_FALSE(noticeShown());
    desktop.press(typed('x'));
    EXPECT_EQ(waitForExit(std::chrono::seconds(10)), 0);
    EXPECT_EQ(readAll(folder / "out.txt"), "MIDAS Error: Unexpected end of file\n");
}

// The program without its text screen's font (a copy with no data beside it): not a blank box
// but a message naming the file and the folders looked in; then the text screen is the missing
// terminal's, whose input ends at once, and the start ends as a cancelled setup does.
TEST_F(WindowDialog, WithoutItsFontTheDialogSaysWhichFileAndWhereThenEndsAsACancelledSetup) {
    if (fs::exists("/usr/share/games/vartelio/cp437-8x16.psf")) GTEST_SKIP() << "an installed font would be found";
    fs::create_directories(folder / "bin");
    programPath = folder / "bin" / "vartelio";
    fs::copy_file(fs::path(VARTELIO_BINARY_DIR) / "vartelio", programPath);
    startProgram(nullptr);
    // A desktop that can show SDL's message box shows it until its button is pressed.
    int status = waitForExit(std::chrono::seconds(3));
    if (status == -1 && desktop.waitForWindow(std::chrono::seconds(5), "vartelio: a file is missing")) {
        desktop.press(Enter);
        status = waitForExit(std::chrono::seconds(10));
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readAll(folder / "out.txt"), "Configuration NOT saved\nMIDAS Error: File does not exist\n");
    EXPECT_NE(readAll(folder / "err.txt").find("vartelio: the text screen's font cp437-8x16.psf is missing; looked for in " +
                                                (folder / "bin").string() + ", "),
              std::string::npos)
        << readAll(folder / "err.txt");
}

// A tap of Esc whose press and release both arrive between two frames' tests ends the show.
TEST_F(WindowDialog, AnEscTapInOneBatchEndsTheShow) {
    writeNoSoundConfig();
    ASSERT_NO_FATAL_FAILURE(start("--no-warning"));
    bool pictures = false;
    for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end && !pictures;) {
        for (const std::uint32_t pixel : desktop.shot().pixels) pictures = pictures || pixel != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(pictures) << "the show never drew";
    desktop.tap(XK_Escape);
    EXPECT_EQ(waitForExit(std::chrono::seconds(10)), 0);
}

// A key held from before the program started never moves the notice on, however long it is held
// and when it is let go; a tap of G in one batch then does, and a tap of Esc ends the show.
TEST_F(WindowDialog, AKeyHeldFromBeforeTheStartNeverCountsOnTheNoticeATapDoes) {
    writeNoSoundConfig();
    desktop.hold(XK_space, true);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitForNotice(true)) << "no notice";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // past the key repeat's start
    EXPECT_TRUE(noticeShown()) << "the held key moved the notice on";
    desktop.hold(XK_space, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(noticeShown()) << "letting the held key go moved the notice on";
    desktop.tap(XK_g);
    EXPECT_TRUE(waitForNotice(false)) << "a tap of G did not move the notice on";
    desktop.tap(XK_Escape);
    EXPECT_EQ(waitForExit(std::chrono::seconds(10)), 0);
}

// --fullscreen: the window asks the desktop for fullscreen from the start, and only with the
// option: the _NET_WM_STATE_FULLSCREEN request a window manager acts on (the test's bare X server
// has none, so the test watches the root window for the request).
TEST_F(WindowDialog, FullscreenIsAskedForFromTheStartAndOnlyWithTheOption) {
    writeNoSoundConfig();
    const Atom state = XInternAtom(desktop.display, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(desktop.display, "_NET_WM_STATE_FULLSCREEN", False);
    XSelectInput(desktop.display, DefaultRootWindow(desktop.display), SubstructureNotifyMask);
    for (const char* option : {static_cast<const char*>(nullptr), "--fullscreen"}) {
        SCOPED_TRACE(option ? option : "no option");
        ASSERT_NO_FATAL_FAILURE(start(option));
        bool asked = false;
        for (const auto end = Clock::now() + std::chrono::seconds(2); Clock::now() < end && !asked;) {
            while (XPending(desktop.display)) {
                XEvent event;
                XNextEvent(desktop.display, &event);
                asked = asked || (event.type == ClientMessage && event.xclient.message_type == state &&
                                  event.xclient.data.l[0] == 1 && Atom(event.xclient.data.l[1]) == fullscreen);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(asked, option != nullptr);
        kill(program, SIGTERM);
        EXPECT_EQ(waitForExit(std::chrono::seconds(10)), 128 + SIGTERM);
    }
}

} // namespace
