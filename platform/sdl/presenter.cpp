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

SDL_Window* window = nullptr;     // the show's window
SDL_Renderer* renderer = nullptr; // its renderer, never synchronised to the host's refresh
SDL_Texture* frameTexture = nullptr;  // 320x200 ARGB copy of the frame
SDL_Texture* scaledTexture = nullptr; // the frame at whole-pixel scale, drawn linearly
int scaledWidth = 0, scaledHeight = 0; // size of scaledTexture
SDL_Texture* pixelTexture = nullptr;  // the last ARGB pixels given (the text screen)
int pixelWidth = 0, pixelHeight = 0;  // their size
bool redrawWanted = true;             // the window changed and must be drawn again
std::array<std::uint32_t, 256> colours{};   // DAC entries as ARGB
std::array<std::uint8_t, 768> coloursFrom{}; // the DAC the colour table was made from
bool coloursValid = false;

// The largest 4:3 rectangle centred in the renderer's output.
SDL_Rect viewport() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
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
    if (scaledTexture && w == scaledWidth && h == scaledHeight) return true;
    if (scaledTexture) SDL_DestroyTexture(scaledTexture);
    scaledTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!scaledTexture) return false;
    SDL_SetTextureScaleMode(scaledTexture, SDL_ScaleModeLinear);
    scaledWidth = w;
    scaledHeight = h;
    return true;
}

// Shows a source texture in the 4:3 viewport, through the whole-pixel copy where there can be one.
void showSource(SDL_Texture* source, int width, int height) {
    const SDL_Rect view = viewport();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (ensureScaledTexture(view, width, height) && SDL_SetRenderTarget(renderer, scaledTexture) == 0) {
        SDL_RenderCopy(renderer, source, nullptr, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, scaledTexture, nullptr, &view);
    } else {
        // No render targets on this renderer: nearest all the way.
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, source, nullptr, &view);
    }
    SDL_RenderPresent(renderer);
    redrawWanted = false;
}

void toggleFullscreen() {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redrawWanted = true;
}

} // namespace

bool openPresenter(const char* title, int width, int height) {
    const Uint32 fullscreen = windowStart().fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | fullscreen);
    if (!window) return false;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        closePresenter();
        return false;
    }
    frameTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     ScreenWidth, ScreenHeight);
    if (!frameTexture) {
        closePresenter();
        return false;
    }
    SDL_SetTextureScaleMode(frameTexture, SDL_ScaleModeNearest);
    SDL_SetWindowMinimumSize(window, ScreenWidth, ScreenHeight * 6 / 5);
    coloursValid = false;
    redrawWanted = true;
    return true;
}

void closePresenter() {
    if (scaledTexture) SDL_DestroyTexture(scaledTexture);
    if (pixelTexture) SDL_DestroyTexture(pixelTexture);
    if (frameTexture) SDL_DestroyTexture(frameTexture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    scaledTexture = nullptr;
    pixelTexture = nullptr;
    frameTexture = nullptr;
    renderer = nullptr;
    window = nullptr;
    scaledWidth = scaledHeight = 0;
    pixelWidth = pixelHeight = 0;
}

bool presenterOpen() { return window != nullptr; }

void presentIndexed(const std::uint8_t* pixels, const std::uint8_t* dac) {
    if (!renderer) return;
    if (!coloursValid || std::memcmp(coloursFrom.data(), dac, 768) != 0) {
        for (int i = 0; i < 256; ++i) {
            colours[i] = 0xFF000000u | std::uint32_t(dacTo8Bit(dac[i * 3])) << 16 |
                         std::uint32_t(dacTo8Bit(dac[i * 3 + 1])) << 8 | dacTo8Bit(dac[i * 3 + 2]);
        }
        std::memcpy(coloursFrom.data(), dac, 768);
        coloursValid = true;
    }
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(frameTexture, nullptr, &texels, &pitch) == 0) {
        for (int y = 0; y < ScreenHeight; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) + y * pitch);
            const std::uint8_t* in = pixels + y * ScreenWidth;
            for (int x = 0; x < ScreenWidth; ++x) out[x] = colours[in[x]];
        }
        SDL_UnlockTexture(frameTexture);
    }
    showSource(frameTexture, ScreenWidth, ScreenHeight);
}

void presentPixels(const std::uint32_t* pixels, int width, int height) {
    if (!renderer) return;
    if (!pixelTexture || width != pixelWidth || height != pixelHeight) {
        if (pixelTexture) SDL_DestroyTexture(pixelTexture);
        pixelTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!pixelTexture) return;
        SDL_SetTextureScaleMode(pixelTexture, SDL_ScaleModeNearest);
        pixelWidth = width;
        pixelHeight = height;
    }
    SDL_UpdateTexture(pixelTexture, nullptr, pixels, width * 4);
    showSource(pixelTexture, width, height);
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
            redrawWanted = true;
        }
        return false;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        if (scaledTexture) SDL_DestroyTexture(scaledTexture);
        scaledTexture = nullptr;
        scaledWidth = scaledHeight = 0;
        redrawWanted = true;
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

bool presenterNeedsRedraw() { return redrawWanted; }

} // namespace platform::sdl
