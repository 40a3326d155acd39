// Presentation of the indexed screen. The frame is scaled by whole pixels first so that every
// source pixel covers the same number of screen pixels; only the last, small step is linear.
// Two paths do this: SDL's renderer where the machine draws GL or Direct3D in hardware, and where
// it draws them in software (or not at all) our own conversion and scaling into the plain window
// surface, which costs a fraction of what a software GL spends on the same picture.
#include "platform/sdl/presenter.h"

#include "platform/sdl/presenter_testing.h"

#include "platform/common/gpu_signs.h"
#include "platform/sdl/host_gpu.h"

#include "platform/data_files.h"
#include "platform/display.h"
#include "platform/player.h"
#include "platform/terminal/bar_render.h"
#include "platform/window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
    PresentPath path = PresentPath::Renderer; // how this window is drawn, chosen when it opens
    PresentPath asked = PresentPath::Chosen;  // a path asked for (tests, VARTELIO_PRESENTER), or Chosen
    // The surface path: the source in ARGB, and per axis the two source pixels and the weight of
    // the second that each window pixel of the viewport takes.
    std::vector<std::uint32_t> argb;       // the frame through the DAC
    std::vector<std::uint32_t> rowsScaled; // each source row scaled to the viewport's width
    std::vector<std::uint32_t> shownSource; // the source as last shown, to redraw only rows that changed
    std::vector<char> rowChanged;           // per source row, in the present being made
    SDL_Surface* shownSurface = nullptr;    // the window surface last drawn into
    struct Tap {
        int first, second;
        std::uint32_t weight; // of second, 0..256
    };
    std::vector<Tap> columns, rows;
    SDL_Rect tapsFor{};       // the viewport the taps were made for
    int tapsWidth = 0, tapsHeight = 0; // and the source size
    // The player's bar: its pixels as a blended texture, and the bar they were drawn from.
    SDL_Texture* barTexture = nullptr;
    Bar barDrawn{};
    bool barValid = false;
    bool fontLoaded = false;
    TextGlyphs glyphs{};
    std::vector<std::uint32_t> barPixels; // the surface path's bar, as drawBar makes it
    bool barOnSurface = false;            // the surface shows the bar now
};
Presenter presenter;

// What the window's GL draws with, read from a hidden window of its own; empty when it has none.
std::string glRendererName() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return {};
    std::string name;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        using GetString = const unsigned char* (*)(unsigned);
        constexpr unsigned GlRenderer = 0x1F01;
        if (auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"))) {
            if (const unsigned char* text = getString(GlRenderer)) name = reinterpret_cast<const char*>(text);
        }
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return name;
}

// The renderer where the machine has hardware to draw it; the window surface where GL is drawn by
// the processor (Mesa's llvmpipe, softpipe and swrast, Windows' own GDI and WARP renderers, which
// wine's Direct3D also draws through) or there is none. A Unix host without a render node (Linux,
// or wine on one) has no GPU to draw with: the surface is taken without making a GL context, which
// would leave the GL driver loaded for the rest of the run.
PresentPath choosePath() {
    if (presenter.asked != PresentPath::Chosen) return presenter.asked;
    if (const char* asked = std::getenv("VARTELIO_PRESENTER")) {
        if (std::string_view(asked) == "renderer") return PresentPath::Renderer;
        if (std::string_view(asked) == "surface") return PresentPath::Surface;
    }
    if (noGpuBySigns(hostGpuSigns(SDL_GetCurrentVideoDriver()))) return PresentPath::Surface;
    return softwareRenderer(glRendererName()) ? PresentPath::Surface : PresentPath::Renderer;
}

// The largest 4:3 rectangle centred in an output of w x h.
SDL_Rect viewportOf(int w, int h) {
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

// The largest 4:3 rectangle centred in the renderer's output.
SDL_Rect viewport() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(presenter.renderer, &w, &h);
    return viewportOf(w, h);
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

void loadBarFont() {
    if (presenter.fontLoaded) return;
    const std::string font = findDataFile("cp437-8x16.psf");
    if (!font.empty()) loadTextFont(font.c_str(), presenter.glyphs);
    presenter.fontLoaded = true;
}

// The bar as a texture, drawn again when it changed; null when there is no bar to show.
SDL_Texture* barTexture() {
    const Bar& bar = shownBar();
    if (!bar.shown) return nullptr;
    loadBarFont();
    if (!presenter.barTexture) {
        presenter.barTexture = SDL_CreateTexture(presenter.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                 BarPixelWidth, BarPixelHeight);
        if (!presenter.barTexture) return nullptr;
        SDL_SetTextureBlendMode(presenter.barTexture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(presenter.barTexture, SDL_ScaleModeLinear);
        presenter.barValid = false;
    }
    if (!presenter.barValid || !presenter.barDrawn.looksLike(bar)) {
        std::vector<std::uint32_t> pixels(std::size_t(BarPixelWidth) * BarPixelHeight);
        drawBar(bar, presenter.glyphs, pixels.data(), BarPixelWidth);
        SDL_UpdateTexture(presenter.barTexture, nullptr, pixels.data(), BarPixelWidth * 4);
        presenter.barDrawn = bar;
        presenter.barValid = true;
    }
    return presenter.barTexture;
}

// The bar over the bottom of the picture's viewport, as wide as the picture.
void drawBarOver(const SDL_Rect& view) {
    SDL_Texture* bar = barTexture();
    if (!bar) {
        presenter.barDrawn.shown = false;
        return;
    }
    const int height = view.w * BarPixelHeight / BarPixelWidth;
    const SDL_Rect where{view.x, view.y + view.h - height, view.w, height};
    SDL_RenderCopy(presenter.renderer, bar, nullptr, &where);
}

// Shows a source texture in the 4:3 viewport, through the whole-pixel copy where there can be one,
// with the player's bar over it when it is the show's picture.
void showSource(SDL_Texture* source, int width, int height, bool withBar = false) {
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
    if (withBar) drawBarOver(view);
    SDL_RenderPresent(presenter.renderer);
    presenter.redrawWanted = false;
}

// For each of the view's pixels along one axis, the two source pixels that the renderer's path
// blends and the weight of the second: the source repeated to the whole multiple of its size that
// covers the view, then sampled linearly at the pixel's centre, the edges clamped.
std::vector<Presenter::Tap> tapsFor(int source, int view, bool wholeMultipleFirst = true) {
    const int whole = wholeMultipleFirst ? source * std::max(1, (view + source - 1) / source) : source;
    const int repeat = whole / source;
    std::vector<Presenter::Tap> taps(std::size_t(std::max(view, 0)));
    for (int i = 0; i < view; ++i) {
        const double at = (i + 0.5) * whole / view - 0.5;
        const double left = std::floor(at);
        const int j0 = std::clamp(int(left), 0, whole - 1);
        const int j1 = std::clamp(int(left) + 1, 0, whole - 1);
        const int first = j0 / repeat, second = j1 / repeat;
        const auto weight = first == second ? 0u : std::uint32_t(std::lround((at - left) * 256));
        taps[std::size_t(i)] = {first, second, weight};
    }
    return taps;
}

// a and b blended per channel, b weighing weight / 256.
std::uint32_t blendPixel(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    if (weight == 0) return a;
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t rb = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight + 0x800080u) >> 8 & 0xFF00FFu;
    const std::uint32_t ag = ((a >> 8 & 0xFF00FFu) * keep + (b >> 8 & 0xFF00FFu) * weight + 0x800080u) & 0xFF00FF00u;
    return rb | ag;
}

// The four pixels around a sample blended in one step, rounded once, as a GL's bilinear filter does.
std::uint32_t blendFour(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t wx,
                        std::uint32_t wy) {
    const std::uint32_t wa = (256 - wx) * (256 - wy), wb = wx * (256 - wy), wc = (256 - wx) * wy, wd = wx * wy;
    std::uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const std::uint32_t sum = (a >> shift & 0xFF) * wa + (b >> shift & 0xFF) * wb + (c >> shift & 0xFF) * wc +
                                  (d >> shift & 0xFF) * wd;
        out |= ((sum + 32768) >> 16) << shift;
    }
    return out;
}

// The bar's pixels (straight alpha) sampled linearly over the band of `band` rows at the bottom of
// the view's width x height picture and blended onto it, as the renderer copies its blended
// texture with linear filtering.
void blendBarLinear(const std::uint32_t* bar, std::uint32_t* picture, int width, int height, int pitch) {
    const int band = std::min(height, width * BarPixelHeight / BarPixelWidth);
    if (band <= 0) return;
    const std::vector<Presenter::Tap> columns = tapsFor(BarPixelWidth, width, false);
    const std::vector<Presenter::Tap> rows = tapsFor(BarPixelHeight, band, false);
    for (int y = 0; y < band; ++y) {
        const Presenter::Tap& r = rows[std::size_t(y)];
        const std::uint32_t* top = bar + std::size_t(r.first) * BarPixelWidth;
        const std::uint32_t* bottom = bar + std::size_t(r.second) * BarPixelWidth;
        std::uint32_t* out = picture + std::size_t(height - band + y) * std::size_t(pitch);
        for (int x = 0; x < width; ++x) {
            const Presenter::Tap& c = columns[std::size_t(x)];
            const std::uint32_t wa = (256 - c.weight) * (256 - r.weight), wb = c.weight * (256 - r.weight),
                                wc = (256 - c.weight) * r.weight, wd = c.weight * r.weight;
            std::uint32_t sample[4];
            for (int k = 0; k < 4; ++k) {
                const int shift = k * 8;
                const std::uint32_t sum = (top[c.first] >> shift & 0xFF) * wa + (top[c.second] >> shift & 0xFF) * wb +
                                          (bottom[c.first] >> shift & 0xFF) * wc + (bottom[c.second] >> shift & 0xFF) * wd;
                sample[k] = (sum + 32768) >> 16;
            }
            const std::uint32_t alpha = sample[3];
            if (alpha == 0) continue;
            const std::uint32_t under = out[x];
            std::uint32_t mixed = 0xFF000000u;
            for (int k = 0; k < 3; ++k) {
                const int shift = k * 8;
                // Each product rounded to 8 bits on its own, as a GL's 8-bit blender does.
                const auto times = [](std::uint32_t a, std::uint32_t b) { return (a * b + 128 + ((a * b + 128) >> 8)) >> 8; };
                mixed |= std::min(255u, times(sample[k], alpha) + times(under >> shift & 0xFF, 255 - alpha)) << shift;
            }
            out[x] = mixed;
        }
    }
}

// Scales the ARGB source (width x height) into the view of the window surface and puts it on the
// screen: only the rows that changed (and those under the player's bar while it shows), or the
// whole window with its black bars when the window asked for a redraw.
void showOnSurface(const std::uint32_t* source, int width, int height, bool withBar = false) {
    SDL_Surface* surface = SDL_GetWindowSurface(presenter.window);
    if (!surface) return;
    const SDL_Rect view = viewportOf(surface->w, surface->h);
    if (view.w <= 0 || view.h <= 0) return;
    // The player's bar, laid over the bottom of the picture as the renderer's path lays it: the
    // rows under its band are drawn again whenever it shows or has just gone.
    const Bar& bar = shownBar();
    const bool barNow = withBar && bar.shown;
    if (barNow && (!presenter.barValid || !presenter.barDrawn.looksLike(bar))) {
        loadBarFont();
        presenter.barPixels.assign(std::size_t(BarPixelWidth) * BarPixelHeight, 0);
        drawBar(bar, presenter.glyphs, presenter.barPixels.data(), BarPixelWidth);
        presenter.barDrawn = bar;
        presenter.barValid = true;
    }
    if (!barNow) presenter.barDrawn.shown = false;
    const int bandTop = (barNow || presenter.barOnSurface) ? std::max(0, view.h - view.w * BarPixelHeight / BarPixelWidth)
                                                            : view.h;
    presenter.barOnSurface = barNow;
    if (presenter.tapsFor.w != view.w || presenter.tapsFor.h != view.h || presenter.tapsWidth != width ||
        presenter.tapsHeight != height) {
        presenter.columns = tapsFor(width, view.w);
        presenter.rows = tapsFor(height, view.h);
        presenter.tapsFor = view;
        presenter.tapsWidth = width;
        presenter.tapsHeight = height;
        presenter.redrawWanted = true;
    }
    // Only the window rows made from source rows that changed are drawn again, unless the
    // window needs all of it (a new size, an exposure, a new surface).
    const std::size_t sourcePixels = std::size_t(width) * std::size_t(height);
    if (surface != presenter.shownSurface || presenter.shownSource.size() != sourcePixels) presenter.redrawWanted = true;
    const bool whole = presenter.redrawWanted;
    presenter.shownSurface = surface;
    presenter.shownSource.resize(sourcePixels);
    presenter.rowChanged.assign(std::size_t(height), 0);
    presenter.rowsScaled.resize(std::size_t(view.w) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = source + std::size_t(y) * std::size_t(width);
        std::uint32_t* shown = presenter.shownSource.data() + std::size_t(y) * std::size_t(width);
        if (!whole && std::memcmp(in, shown, std::size_t(width) * 4) == 0) continue;
        std::memcpy(shown, in, std::size_t(width) * 4);
        presenter.rowChanged[std::size_t(y)] = 1;
        std::uint32_t* out = presenter.rowsScaled.data() + std::size_t(y) * std::size_t(view.w);
        for (int x = 0; x < view.w; ++x) {
            const Presenter::Tap& t = presenter.columns[std::size_t(x)];
            out[x] = blendPixel(in[t.first], in[t.second], t.weight);
        }
    }
    // Straight into the surface where it holds 32-bit XRGB, as the X11 and Windows ones do;
    // otherwise through a row in ARGB and SDL's conversion.
    const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                        surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    std::vector<std::uint32_t> line(direct ? 0 : std::size_t(view.w));
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    int firstDrawn = view.h, lastDrawn = -1;
    for (int y = 0; y < view.h; ++y) {
        const Presenter::Tap& t = presenter.rows[std::size_t(y)];
        if (y < bandTop && !presenter.rowChanged[std::size_t(t.first)] && !presenter.rowChanged[std::size_t(t.second)])
            continue;
        firstDrawn = std::min(firstDrawn, y);
        lastDrawn = y;
        auto* target = static_cast<std::uint8_t*>(surface->pixels) + std::size_t(view.y + y) * std::size_t(surface->pitch) +
                       std::size_t(view.x) * surface->format->BytesPerPixel;
        auto* out = direct ? reinterpret_cast<std::uint32_t*>(target) : line.data();
        const std::uint32_t* a = presenter.rowsScaled.data() + std::size_t(t.first) * std::size_t(view.w);
        if (t.weight == 0) {
            std::memcpy(out, a, std::size_t(view.w) * 4);
        } else {
            // Between two source rows: from the source itself, so the blend is rounded once.
            const std::uint32_t* top = source + std::size_t(t.first) * std::size_t(width);
            const std::uint32_t* bottom = source + std::size_t(t.second) * std::size_t(width);
            for (int x = 0; x < view.w; ++x) {
                const Presenter::Tap& c = presenter.columns[std::size_t(x)];
                out[x] = c.weight == 0 ? blendPixel(top[c.first], bottom[c.first], t.weight)
                                       : blendFour(top[c.first], top[c.second], bottom[c.first], bottom[c.second],
                                                   c.weight, t.weight);
            }
        }
        if (!direct) {
            SDL_ConvertPixels(view.w, 1, SDL_PIXELFORMAT_ARGB8888, line.data(), view.w * 4, surface->format->format,
                              target, surface->pitch);
        }
    }
    if (barNow && direct) {
        blendBarLinear(presenter.barPixels.data(),
                 reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                  std::size_t(view.y) * std::size_t(surface->pitch)) + view.x,
                 view.w, view.h, surface->pitch / 4);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole) {
        SDL_UpdateWindowSurface(presenter.window);
    } else if (lastDrawn >= 0) {
        const SDL_Rect changed{view.x, view.y + firstDrawn, view.w, lastDrawn - firstDrawn + 1};
        SDL_UpdateWindowSurfaceRects(presenter.window, &changed, 1);
    }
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
    presenter.path = choosePath();
    if (presenter.path == PresentPath::Surface) {
        // The window's own framebuffer (X11's shared memory image, Windows' GDI bitmap), not one
        // SDL would draw through a renderer of its own.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(presenter.window)) {
            SDL_SetWindowMinimumSize(presenter.window, ScreenWidth, ScreenHeight * 6 / 5);
            presenter.coloursValid = false;
            presenter.redrawWanted = true;
            return true;
        }
        presenter.path = PresentPath::Renderer;
    }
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
    if (presenter.barTexture) SDL_DestroyTexture(presenter.barTexture);
    if (presenter.pixelTexture) SDL_DestroyTexture(presenter.pixelTexture);
    if (presenter.frameTexture) SDL_DestroyTexture(presenter.frameTexture);
    if (presenter.renderer) SDL_DestroyRenderer(presenter.renderer);
    if (presenter.window) SDL_DestroyWindow(presenter.window);
    const bool startFullscreen = presenter.startFullscreen;
    const PresentPath asked = presenter.asked;
    presenter = Presenter{};
    presenter.startFullscreen = startFullscreen;
    presenter.asked = asked;
}

} // namespace platform::sdl

namespace platform {

void setWindowStart(const WindowStart& start) { sdl::presenter.startFullscreen = start.fullscreen; }

} // namespace platform

namespace platform::sdl {

bool presenterOpen() { return presenter.window != nullptr; }

void presentIndexed(const std::uint8_t* pixels, const std::uint8_t* dac) {
    if (!presenter.window || (presenter.path == PresentPath::Renderer && !presenter.renderer)) return;
    if (!presenter.coloursValid || std::memcmp(presenter.coloursFrom.data(), dac, 768) != 0) {
        for (std::size_t i = 0; i < 256; ++i) {
            presenter.colours[i] = 0xFF000000u | std::uint32_t(dacTo8Bit(dac[i * 3])) << 16 |
                         std::uint32_t(dacTo8Bit(dac[i * 3 + 1])) << 8 | dacTo8Bit(dac[i * 3 + 2]);
        }
        std::memcpy(presenter.coloursFrom.data(), dac, 768);
        presenter.coloursValid = true;
    }
    if (presenter.path == PresentPath::Surface) {
        presenter.argb.resize(ScreenBytes);
        for (int i = 0; i < ScreenBytes; ++i) presenter.argb[std::size_t(i)] = presenter.colours[pixels[i]];
        showOnSurface(presenter.argb.data(), ScreenWidth, ScreenHeight, true);
        return;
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
    showSource(presenter.frameTexture, ScreenWidth, ScreenHeight, true);
}

void presentPixels(const std::uint32_t* pixels, int width, int height) {
    if (presenter.path == PresentPath::Surface && presenter.window) {
        showOnSurface(pixels, width, height);
        return;
    }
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
        presenter.barValid = false;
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

void askPresentPath(PresentPath path) { presenter.asked = path; }

PresentPath presentPath() { return presenter.path; }

const char* presenterName() {
    if (presenter.path == PresentPath::Surface) return "surface";
    SDL_RendererInfo info{};
    if (!presenter.renderer || SDL_GetRendererInfo(presenter.renderer, &info) != 0 || !info.name) return "";
    return info.name;
}

bool readShownPixels(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    if (presenter.path == PresentPath::Surface) {
        SDL_Surface* surface = SDL_GetWindowSurface(presenter.window);
        if (!surface) return false;
        width = surface->w;
        height = surface->h;
        pixels.resize(std::size_t(width) * std::size_t(height));
        return SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                                 SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
    }
    if (!presenter.renderer || SDL_GetRendererOutputSize(presenter.renderer, &width, &height) != 0) return false;
    pixels.resize(std::size_t(width) * std::size_t(height));
    return SDL_RenderReadPixels(presenter.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
}

bool barChanged() {
    return !presenter.barDrawn.looksLike(shownBar());
}

} // namespace platform::sdl
