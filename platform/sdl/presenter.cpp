// Presentation of the indexed screen. The frame is scaled by whole pixels first so that every
// source pixel covers the same number of screen pixels; only the last, small step is linear.
#include "platform/sdl/presenter.h"

#include "platform/display.h"
#include "platform/window.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::sdl {
namespace {

// The window and what draws into it, made by openPresenter and ended by closePresenter. Only the
// main loop touches it.
struct Presenter {
    SDL_Window* window = nullptr;         // the show's window
    SDL_Renderer* renderer = nullptr;     // its renderer, never synchronised to the host's refresh
    SDL_Texture* frameTexture = nullptr;  // 320x200 ARGB copy of the frame
    SDL_Texture* scaledTexture = nullptr; // the frame at whole-pixel scale, drawn linearly
    int scaledWidth = 0, scaledHeight = 0; // size of scaledTexture
    SDL_Texture* pixelTexture = nullptr;  // the last ARGB pixels given (the text screen)
    int pixelWidth = 0, pixelHeight = 0;  // their size
    bool redrawWanted = true;             // the window changed and must be drawn again
    std::array<std::uint32_t, 256> colours{};    // DAC entries as ARGB
    std::array<std::uint8_t, 768> coloursFrom{}; // the DAC the colour table was made from
    bool coloursValid = false;
    bool startFullscreen = false; // the window opens in desktop fullscreen (the command line's --fullscreen)
};
Presenter presenter;

// The largest 4:3 rectangle centred in the renderer's output.
SDL_Rect viewport() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(presenter.renderer, &w, &h);
    SDL_Rect r{0, 0, w, h};
    if (w * 3 > h * 4) {
        r.w = h * 4 / 3;
        r.x = (w - r.w) / 2;
    } else {
        r.h = w * 3 / 4;
        r.y = (h - r.h) / 2;
    }
    return r;
}

// The source at whole-pixel scale for the viewport, made again when the size it needs changes.
bool ensureScaledTexture(const SDL_Rect& view, int width, int height) {
    const int w = width * std::max(1, (view.w + width - 1) / width);
    const int h = height * std::max(1, (view.h + height - 1) / height);
    if (presenter.scaledTexture && w == presenter.scaledWidth && h == presenter.scaledHeight) return true;
    if (presenter.scaledTexture) SDL_DestroyTexture(presenter.scaledTexture);
    presenter.scaledTexture = SDL_CreateTexture(presenter.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!presenter.scaledTexture) return false;
    SDL_SetTextureScaleMode(presenter.scaledTexture, SDL_ScaleModeLinear);
    presenter.scaledWidth = w;
    presenter.scaledHeight = h;
    return true;
}

// Shows a source texture in the 4:3 viewport, through the whole-pixel copy where there can be one.
void showSource(SDL_Texture* source, int width, int height) {
    const SDL_Rect view = viewport();
    SDL_SetRenderDrawColor(presenter.renderer, 0, 0, 0, 255);
    if (ensureScaledTexture(view, width, height) && SDL_SetRenderTarget(presenter.renderer, presenter.scaledTexture) == 0) {
        SDL_RenderCopy(presenter.renderer, source, nullptr, nullptr);
        SDL_SetRenderTarget(presenter.renderer, nullptr);
        SDL_RenderClear(presenter.renderer);
        SDL_RenderCopy(presenter.renderer, presenter.scaledTexture, nullptr, &view);
    } else {
        // No render targets on this renderer: nearest all the way.
        SDL_SetRenderTarget(presenter.renderer, nullptr);
        SDL_RenderClear(presenter.renderer);
        SDL_RenderCopy(presenter.renderer, source, nullptr, &view);
    }
    SDL_RenderPresent(presenter.renderer);
    presenter.redrawWanted = false;
}

void toggleFullscreen() {
    const bool full = SDL_GetWindowFlags(presenter.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(presenter.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    presenter.redrawWanted = true;
}

} // namespace

bool openPresenter(const char* title, int width, int height) {
    const Uint32 fullscreen = presenter.startFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    presenter.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | fullscreen);
    if (!presenter.window) return false;
    presenter.renderer = SDL_CreateRenderer(presenter.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!presenter.renderer) presenter.renderer = SDL_CreateRenderer(presenter.window, -1, SDL_RENDERER_SOFTWARE);
    if (!presenter.renderer) {
        closePresenter();
        return false;
    }
    presenter.frameTexture = SDL_CreateTexture(presenter.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     ScreenWidth, ScreenHeight);
    if (!presenter.frameTexture) {
        closePresenter();
        return false;
    }
    SDL_SetTextureScaleMode(presenter.frameTexture, SDL_ScaleModeNearest);
    SDL_SetWindowMinimumSize(presenter.window, ScreenWidth, ScreenHeight * 6 / 5);
    presenter.coloursValid = false;
    presenter.redrawWanted = true;
    return true;
}

void closePresenter() {
    if (presenter.scaledTexture) SDL_DestroyTexture(presenter.scaledTexture);
    if (presenter.pixelTexture) SDL_DestroyTexture(presenter.pixelTexture);
    if (presenter.frameTexture) SDL_DestroyTexture(presenter.frameTexture);
    if (presenter.renderer) SDL_DestroyRenderer(presenter.renderer);
    if (presenter.window) SDL_DestroyWindow(presenter.window);
    presenter = {.startFullscreen = presenter.startFullscreen};
}

} // namespace platform::sdl

namespace platform {

void setWindowStart(const WindowStart& start) { sdl::presenter.startFullscreen = start.fullscreen; }

} // namespace platform

namespace platform::sdl {

bool presenterOpen() { return presenter.window != nullptr; }

void presentIndexed(const std::uint8_t* pixels, const std::uint8_t* dac) {
    if (!presenter.renderer) return;
    if (!presenter.coloursValid || std::memcmp(presenter.coloursFrom.data(), dac, 768) != 0) {
        for (std::size_t i = 0; i < 256; ++i) {
            presenter.colours[i] = 0xFF000000u | std::uint32_t(dacTo8Bit(dac[i * 3])) << 16 |
                         std::uint32_t(dacTo8Bit(dac[i * 3 + 1])) << 8 | dacTo8Bit(dac[i * 3 + 2]);
        }
        std::memcpy(presenter.coloursFrom.data(), dac, 768);
        presenter.coloursValid = true;
    }
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(presenter.frameTexture, nullptr, &texels, &pitch) == 0) {
        for (int y = 0; y < ScreenHeight; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) + y * pitch);
            const std::uint8_t* in = pixels + y * ScreenWidth;
            for (int x = 0; x < ScreenWidth; ++x) out[x] = presenter.colours[in[x]];
        }
        SDL_UnlockTexture(presenter.frameTexture);
    }
    showSource(presenter.frameTexture, ScreenWidth, ScreenHeight);
}

void presentPixels(const std::uint32_t* pixels, int width, int height) {
    if (!presenter.renderer) return;
    if (!presenter.pixelTexture || width != presenter.pixelWidth || height != presenter.pixelHeight) {
        if (presenter.pixelTexture) SDL_DestroyTexture(presenter.pixelTexture);
        presenter.pixelTexture = SDL_CreateTexture(presenter.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!presenter.pixelTexture) return;
        SDL_SetTextureScaleMode(presenter.pixelTexture, SDL_ScaleModeNearest);
        presenter.pixelWidth = width;
        presenter.pixelHeight = height;
    }
    SDL_UpdateTexture(presenter.pixelTexture, nullptr, pixels, width * 4);
    showSource(presenter.pixelTexture, width, height);
}

bool handleWindowEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return true;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED) {
            presenter.redrawWanted = true;
        }
        return false;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        if (presenter.scaledTexture) SDL_DestroyTexture(presenter.scaledTexture);
        presenter.scaledTexture = nullptr;
        presenter.scaledWidth = presenter.scaledHeight = 0;
        presenter.redrawWanted = true;
        return false;
    case SDL_KEYDOWN:
        if (event.key.repeat) return false;
        if (event.key.keysym.scancode == SDL_SCANCODE_F11 ||
            ((event.key.keysym.scancode == SDL_SCANCODE_RETURN ||
              event.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
             (event.key.keysym.mod & KMOD_ALT))) {
            toggleFullscreen();
        }
        return false;
    default:
        return false;
    }
}

bool presenterNeedsRedraw() { return presenter.redrawWanted; }

} // namespace platform::sdl
