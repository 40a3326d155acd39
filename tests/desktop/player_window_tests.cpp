// The player's keys in the show's window, under an X server of the test's own: Space freezes the
// picture and shows the bar with its pause mark (kept as player-bar.png in the build folder to be
// looked at) and resumes it; Right and Left change the scene, as F12's screenshots, named by the
// show's time and scene, tell; '-', '+' and M write the volume kept beside MIDAS.CFG; Esc ends
// the show while paused.
#include "tests/x_server.h"
#include "tools/capture/picture.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB
};

class PlayerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh test installs it)";
        std::string pattern = (fs::temp_directory_path() / "vartelio-player-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        fs::create_directories(folder / "show");
        fs::create_directories(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all);
        fs::copy_file(fs::path(VARTELIO_SOURCE_DIR) / "vartelio.s3m", folder / "show" / "vartelio.s3m");
        // No Sound: the show keeps its time without an audio device.
        std::ofstream(folder / "show" / "MIDAS.CFG", std::ios::binary).write("\x04\x00\x01\x00\0\0\0\0\0\0\0\0\0\0", 14);
        ASSERT_TRUE(server.start("1024x768x24"));
        display = XOpenDisplay(server.display.c_str());
        ASSERT_NE(display, nullptr);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }

    void TearDown() override {
        if (program > 0) {
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
        if (display) XCloseDisplay(display);
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
    }

    void start() {
        const std::string env[] = {"DISPLAY=" + server.display, "HOME=" + (folder / "home").string(),
                                   "XDG_RUNTIME_DIR=" + (folder / "run").string(),
                                   "XDG_PICTURES_DIR=" + (folder / "pictures").string()};
        program = fork();
        if (program == 0) {
            setsid();
            if (chdir((folder / "show").c_str()) != 0) _exit(120);
            const int in = open("/dev/null", O_RDONLY);
            const int err = open((folder / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(err, 1);
            dup2(err, 2);
            const char* environment[] = {env[0].c_str(), env[1].c_str(), env[2].c_str(), env[3].c_str(),
                                         "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0", nullptr};
            const std::string path = (fs::path(VARTELIO_BINARY_DIR) / "vartelio").string();
            char* arguments[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--no-warning"), nullptr};
            execve(path.c_str(), arguments, const_cast<char**>(environment));
            _exit(121);
        }
        ASSERT_GT(program, 0);
        for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end && !window; sleepMs(50)) window = findWindow();
        ASSERT_NE(window, 0u) << "no window named vartelio: " << readAll(folder / "err.txt");
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
    }

    Window findWindow() {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes{};
            if (XFetchName(display, children[i], &name) && name && std::string(name) == "vartelio" &&
                XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];
            if (name) XFree(name);
        }
        if (children) XFree(children);
        return found;
    }

    void press(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(display, sym);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XSync(display, False);
        sleepMs(30);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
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

    // The name of the screenshot F12 adds (without ".png"); "" when none comes within 5 s.
    std::string screenshot() {
        const fs::path dir = folder / "pictures" / "vartelio";
        std::set<std::string> before;
        if (fs::exists(dir))
            for (const auto& entry : fs::directory_iterator(dir)) before.insert(entry.path().filename().string());
        press(XK_F12);
        for (const auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end; sleepMs(50)) {
            if (!fs::exists(dir)) continue;
            for (const auto& entry : fs::directory_iterator(dir)) {
                const std::string name = entry.path().filename().string();
                if (!before.count(name) && name.find("-320x200") == std::string::npos && name.size() > 4 &&
                    fs::exists(dir / (name.substr(0, name.size() - 4) + "-320x200.png")))
                    return name.substr(0, name.size() - 4);
            }
        }
        return "";
    }

    // The volume file once it says `expected`; what it says after 5 s otherwise.
    std::string volumeBecomes(const std::string& expected) {
        std::string text;
        for (const auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end; sleepMs(50))
            if ((text = readAll(folder / "show" / "volume.txt")) == expected) break;
        return text;
    }

    int waitForExit(std::chrono::seconds limit) {
        int status = 0;
        for (const auto end = Clock::now() + limit; Clock::now() < end; sleepMs(50)) {
            if (waitpid(program, &status, WNOHANG) == program) {
                program = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }

    testfiles::XServer server;
    Display* display = nullptr;
    Window window = 0;
    fs::path folder;
    pid_t program = -1;
};

int sceneOf(const std::string& name) { return name.size() > 2 ? std::atoi(name.c_str() + name.size() - 2) : 0; }
std::string timeOf(const std::string& name) { return name.substr(9, 9); } // vartelio-01m23.45s-sceneNN

// The bar's pause mark: bright pixels in the bottom band's first columns of the 4:3 picture.
bool pauseMarkShown(const Shot& s) {
    int vw = s.width, vh = s.height;
    if (vw * 3 > vh * 4) vw = vh * 4 / 3;
    else vh = vw * 3 / 4;
    const int vx = (s.width - vw) / 2, vy = (s.height - vh) / 2;
    const int band = vw * 20 / 640;
    // The mark's left bar: pixels 4..6 of the 640-wide band, rows 4..15 of its 20.
    const int x = vx + 5 * vw / 640, y = vy + vh - band + 10 * band / 20;
    const std::uint32_t p = s.pixels[std::size_t(y * s.width + x)];
    return (p & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) > 200;
}

TEST_F(PlayerWindow, SpaceRightLeftF12PlusMinusAndMDoWhatTheirKeysSay) {
    start();
    sleepMs(1500);

    press(XK_minus);
    EXPECT_EQ(volumeBecomes("90\n"), "90\n");
    press(XK_KP_Add);
    EXPECT_EQ(volumeBecomes("100\n"), "100\n");
    press(XK_m);
    EXPECT_EQ(volumeBecomes("100 muted\n"), "100 muted\n");

    const std::string first = screenshot();
    ASSERT_FALSE(first.empty()) << readAll(folder / "err.txt");
    // The line follows the files' writing: it may come a moment after the second file is seen.
    bool said = false;
    for (const auto end = Clock::now() + std::chrono::seconds(5); !said && Clock::now() < end; sleepMs(50))
        said = readAll(folder / "err.txt").find("screenshot " + first + ".png") != std::string::npos;
    EXPECT_TRUE(said) << readAll(folder / "err.txt");
    press(XK_Right);
    sleepMs(500);
    const std::string next = screenshot();
    EXPECT_EQ(sceneOf(next), sceneOf(first) + 1) << first << " then " << next;
    press(XK_Left); // within 2 s of that scene's start: the one before
    sleepMs(500);
    EXPECT_EQ(sceneOf(screenshot()), sceneOf(first));

    // Paused, the picture (whose colour 32 flickers in every frame while it plays) and the show's
    // time stand still, and the bar shows its mark.
    press(XK_space);
    sleepMs(500);
    const std::string pausedAt = screenshot();
    ASSERT_FALSE(pausedAt.empty()) << readAll(folder / "err.txt");
    sleepMs(300);
    const Shot paused = shot();
    sleepMs(1000);
    EXPECT_EQ(shot().pixels, paused.pixels);
    EXPECT_TRUE(pauseMarkShown(paused));
    // The same moment again: the same name, written over.
    press(XK_F12);
    const std::string line = "screenshot " + pausedAt + ".png";
    for (const auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end; sleepMs(50)) {
        const std::string err = readAll(folder / "err.txt");
        if (err.find(line) != err.rfind(line)) break;
    }
    const std::string err = readAll(folder / "err.txt");
    EXPECT_NE(err.find(line), err.rfind(line)) << err;
    capture::RgbImage look;
    look.width = paused.width;
    look.height = paused.height;
    for (const std::uint32_t p : paused.pixels)
        look.rgb.insert(look.rgb.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
    capture::writeRgbPng((fs::path(VARTELIO_BINARY_DIR) / "player-bar.png").string(), look, 6);

    press(XK_space);
    sleepMs(500);
    EXPECT_NE(shot().pixels, paused.pixels);
    EXPECT_NE(timeOf(screenshot()), timeOf(pausedAt));

    // Esc ends the show while paused, with the show's own code.
    press(XK_space);
    sleepMs(300);
    press(XK_Escape);
    EXPECT_EQ(waitForExit(std::chrono::seconds(10)), 0) << readAll(folder / "err.txt");
}

} // namespace
