// The window's two ways of showing the screen: SDL's renderer, and our own scaling into the plain
// window surface that machines drawing GL in software use. Both run in one X server of the test's
// own; at every window size the surface's picture must be within one level per channel of the
// renderer's, black bars and the player's bar included.
#include "platform/display.h"
#include "platform/player.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/presenter_testing.h"
#include "tests/x_server.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using platform::sdl::PresentPath;

struct Shown {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    std::string by; // the renderer's name, or "surface"
};

// Opens a window by the given path at width x height, presents a frame that differs from the
// frame in a band of rows and then the frame itself (or the ARGB text screen's pixels), so that
// the surface redraws only what changed, and reads back what the window shows.
Shown present(PresentPath path, int width, int height, const std::uint8_t* frame, const std::uint8_t* dac,
              const std::vector<std::uint32_t>* text) {
    std::vector<std::uint8_t> before(frame, frame + platform::ScreenBytes);
    std::fill(before.begin() + 40 * 320, before.begin() + 90 * 320, std::uint8_t(3));
    platform::sdl::askPresentPath(path);
    Shown shown;
    if (!platform::sdl::openPresenter("presenter test", width, height)) {
        ADD_FAILURE() << "no window: " << SDL_GetError();
        return shown;
    }
    EXPECT_EQ(platform::sdl::presentPath(), path);
    SDL_Event event;
    while (SDL_PollEvent(&event)) platform::sdl::handleWindowEvent(event);
    // Twice: a window's first frame may land before the server has mapped it.
    for (int i = 0; i < 2; ++i) {
        if (text) platform::sdl::presentPixels(text->data(), 640, 400);
        else platform::sdl::presentIndexed(i == 0 ? before.data() : frame, dac);
        SDL_Delay(20);
        while (SDL_PollEvent(&event)) platform::sdl::handleWindowEvent(event);
    }
    EXPECT_TRUE(platform::sdl::readShownPixels(shown.pixels, shown.width, shown.height)) << SDL_GetError();
    shown.by = platform::sdl::presenterName();
    platform::sdl::closePresenter();
    return shown;
}

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return most;
}

class Presenter : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.start("2000x1200x24"));
        setenv("DISPLAY", server.display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() {
        platform::sdl::askPresentPath(PresentPath::Chosen);
        SDL_Quit();
    }
    static testfiles::XServer server;
};
testfiles::XServer Presenter::server;

// A frame with hard edges everywhere (every pixel against its neighbours), through a DAC of strong
// colours, so that any misplaced sample or weight shows.
TEST_F(Presenter, TheSurfaceShowsTheRenderersPictureAtEveryWindowSize) {
    std::vector<std::uint8_t> frame(platform::ScreenBytes);
    for (int i = 0; i < platform::ScreenBytes; ++i) frame[std::size_t(i)] = std::uint8_t((i * 37 + i / 320 * 11) & 0xFF);
    std::array<std::uint8_t, 768> dac{};
    for (int i = 0; i < 768; ++i) dac[std::size_t(i)] = std::uint8_t((i * 29 + i / 3 * 7) % 64);
    std::vector<std::uint32_t> text(640 * 400);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = 0xFF000000u | ((i / 8 + i / 640 / 16) % 2 ? 0xAA5500u : 0x55FFFFu);

    struct Size {
        int width, height;
    };
    // The start size, the smallest, whole multiples, sizes just off them, bars on either side,
    // odd sizes, one larger than 4x.
    const Size sizes[] = {{960, 720}, {320, 240}, {640, 480}, {1280, 960}, {961, 721}, {959, 719}, {1000, 600},
                          {700, 900}, {333, 257}, {1917, 1079}, {1366, 768}, {451, 613}};
    // The player's bar over the frame, paused, with text on both sides.
    platform::Bar bar;
    std::snprintf(bar.left.data(), bar.left.size(), "1:23.5 / 3:35.9  scene 11");
    std::snprintf(bar.right.data(), bar.right.size(), "(12, 40)  volume 80");
    bar.paused = true;
    bar.shown = true;
    enum Shows { Frame, TextScreen, FrameAndBar };
    for (const Shows shows : {Frame, TextScreen, FrameAndBar}) {
        const bool ofText = shows == TextScreen;
        platform::showBar(shows == FrameAndBar ? bar : platform::Bar{});
        for (const Size size : sizes) {
            const std::string what = std::string(shows == Frame ? "frame" : shows == TextScreen ? "text screen" : "frame and bar") +
                                     " at " + std::to_string(size.width) + "x" + std::to_string(size.height);
            const Shown renderer = present(PresentPath::Renderer, size.width, size.height, frame.data(), dac.data(),
                                           ofText ? &text : nullptr);
            const Shown surface = present(PresentPath::Surface, size.width, size.height, frame.data(), dac.data(),
                                          ofText ? &text : nullptr);
            ASSERT_EQ(renderer.width, size.width) << what;
            ASSERT_EQ(renderer.height, size.height) << what;
            ASSERT_EQ(surface.width, renderer.width) << what;
            ASSERT_EQ(surface.height, renderer.height) << what;
            int worst = 0, worstAt = 0;
            for (std::size_t i = 0; i < renderer.pixels.size(); ++i) {
                const int d = channelDistance(renderer.pixels[i], surface.pixels[i]);
                if (d > worst) worst = d, worstAt = int(i);
            }
            // The bar blends over a picture already within a level of the renderer's, rounding once
            // more: a level more there. The renderer is GL (Mesa's, as the X server has no other);
            // SDL's own software renderer, its fallback, rounds its linear stretch its own way.
            ASSERT_NE(renderer.by, "software") << "no GL for the renderer (Debian's libgl1-mesa-dri)";
            EXPECT_LE(worst, shows == FrameAndBar ? 2 : 1) << what << ": pixel (" << worstAt % size.width << ", " << worstAt / size.width
                                << ") is " << std::hex << surface.pixels[std::size_t(worstAt)] << " against the renderer's "
                                << renderer.pixels[std::size_t(worstAt)];
        }
    }
}

} // namespace
