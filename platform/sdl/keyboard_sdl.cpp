// Esc in the show's window, standing in for the keyboard controller's data port: the presses the
// window's events bring, kept until the next test, so that a tap which begins and ends between two
// frames still counts, and the key state as SDL keeps it for a key held. Nothing waits and no key
// is taken from anyone. The window's close button counts as Esc.
#include "platform/keyboard.h"
#include "platform/sdl/key_watch.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/window_events.h"

#include <SDL.h>

namespace platform {
namespace {

using sdl::keyWatch;

// How long after the window gains the keyboard a first press may be a key held from before: the
// desktop's key repeat sends a held key's presses to the window that has just got the keyboard,
// and the first of them looks new to SDL. Key repeat starts after a quarter to two thirds of a
// second; the first repeat of a held key is then a repeat, which tells it apart.
constexpr Uint32 SettleMs = 1000;

bool isModifier(SDL_Scancode key) { return key >= SDL_SCANCODE_LCTRL && key <= SDL_SCANCODE_RGUI; }

void count(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    const KeyPress press = code == SDL_SCANCODE_ESCAPE ? KeyPress::Esc : code == SDL_SCANCODE_G ? KeyPress::G : KeyPress::Other;
    if (press == KeyPress::Esc) keyWatch().escPressed = true;
    if (keyWatch().first == KeyPress::None) keyWatch().first = press;
}

// The fullscreen keys and modifiers alone are the window's, not presses for the show.
bool ignored(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    return isModifier(code) || code == SDL_SCANCODE_F11 ||
           ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT));
}

void markHeldKeys() {
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    for (int i = 0; keys && i < count && i < SDL_NUM_SCANCODES; ++i)
        if (keys[i]) keyWatch().heldFromBefore.set(std::size_t(i));
    keyWatch().heldFromBefore |= keyWatch().undecided;
    keyWatch().undecided.reset();
}

} // namespace

namespace sdl {

void watchKeyEvent(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        keyWatch().settling = true;
        keyWatch().settleUntilMs = event.window.timestamp + SettleMs;
        return;
    }
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
    const SDL_KeyboardEvent& key = event.key;
    const auto code = std::size_t(key.keysym.scancode);
    if (code >= SDL_NUM_SCANCODES) return;
    if (event.type == SDL_KEYUP) {
        if (keyWatch().undecided.test(code) && !ignored(key)) count(key);
        keyWatch().undecided.reset(code);
        keyWatch().heldFromBefore.reset(code);
        return;
    }
    if (key.repeat) {
        if (keyWatch().undecided.test(code)) keyWatch().heldFromBefore.set(code);
        keyWatch().undecided.reset(code);
        return;
    }
    if (keyWatch().heldFromBefore.test(code) || ignored(key)) return;
    if (keyWatch().settling && SDL_TICKS_PASSED(key.timestamp, keyWatch().settleUntilMs)) keyWatch().settling = false;
    if (keyWatch().settling)
        keyWatch().undecided.set(code);
    else
        count(key);
}

void startKeyWatch(bool windowOpened) {
    if (windowOpened) {
        keyWatch() = {};
        keyWatch().settling = true;
        keyWatch().settleUntilMs = SDL_GetTicks() + SettleMs;
    }
    forgetKeyPresses();
}

} // namespace sdl

bool escPressed() {
    if (!sdl::presenterOpen()) return false;
    sdl::pumpWindowEvents();
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    const bool held = keys && keys[SDL_SCANCODE_ESCAPE] && !keyWatch().heldFromBefore.test(SDL_SCANCODE_ESCAPE) &&
                      !keyWatch().undecided.test(SDL_SCANCODE_ESCAPE);
    const bool pressed = keyWatch().escPressed;
    keyWatch().escPressed = false;
    return sdl::windowCloseRequested() || pressed || held;
}

void forgetKeyPresses() {
    if (sdl::presenterOpen()) sdl::pumpWindowEvents();
    keyWatch().escPressed = false;
    keyWatch().first = KeyPress::None;
    markHeldKeys();
}

KeyPress takeKeyPress() {
    if (!sdl::presenterOpen()) return KeyPress::None;
    sdl::pumpWindowEvents();
    if (sdl::windowCloseRequested()) return KeyPress::Esc;
    const KeyPress first = keyWatch().first;
    keyWatch().first = KeyPress::None;
    return first;
}

} // namespace platform
