// BackBuffer and presentFrame over the platform's screen. The copy and the clear move whole
// frames; nothing tracks changed areas here (the window layer skips unchanged frames itself).
#include "gfx/frame.h"

#include "gfx/frame_heap.h"
#include "gfx/image_bank.h"
#include "gfx/pcx.h"

#include "platform/display.h"
#include "platform/exit_codes.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace gfx {

std::uint8_t* BackBuffer = nullptr;

namespace {

// Rebuilds a whole frame from its notes. They are blitted in drawing order, so later pictures
// cover earlier ones, and palette flag 0 leaves the DAC as it is.
void drawNotes(const DrawNotes& notes, std::uint8_t* frame) {
    std::memset(frame, 0, FrameBytes);
    for (std::size_t i = 0; i < notes.count; ++i) {
        const DrawNote& note = notes.items[i];
        blitPcx(note.x, note.y, imageBytes(ImageId(note.id)), frame, 0);
    }
}

} // namespace

bool setGraphicsMode() { return platform::setMode(platform::ModeGraphics); }

void setTextMode() { platform::setMode(platform::ModeText); }

void allocBackBuffer() {
    auto* bytes = static_cast<std::uint8_t*>(heap.allocate(FrameBytes));
    // std::exit does not return, so a caller that gets control back has a non-null BackBuffer.
    if (!bytes) {
        if (heap.overflowCleanup) heap.overflowCleanup();
        setTextMode();
        std::exit(platform::ExitHeapOverflow);
    }
    BackBuffer = bytes;
}

void freeBackBuffer() {
    std::free(BackBuffer);
    // Null makes a second call harmless, since free ignores it, and tells setDryFrames there is no
    // buffer to redraw.
    BackBuffer = nullptr;
}

void fillBuffer(std::uint8_t colour, std::uint8_t* frame) { std::memset(frame, colour, FrameBytes); }

void copyBuffer(const std::uint8_t* source, std::uint8_t* destination) {
    std::memcpy(destination, source, FrameBytes);
}

void waitRetrace() { platform::waitVerticalRetrace(); }

void presentFrame() {
    if (heap.dry.on) {
        // The notes move on just as the pixels would: what was pending is now on the screen, and
        // the next frame starts empty.
        heap.dry.shown = heap.dry.pending;
        heap.dry.pending.count = 0;
        waitRetrace();
        // Noted pictures leave BackBuffer untouched, so it needs clearing only after a draw that
        // went into it whole.
        if (heap.dry.backDrawn) fillBuffer(0, BackBuffer);
        heap.dry.backDrawn = false;
        return;
    }
    copyBuffer(BackBuffer, platform::videoMemory());
    waitRetrace();
    fillBuffer(0, BackBuffer);
}

void setDryFrames(bool on) {
    // Only going from on to off redraws, and it must come before the reset below, which empties
    // both sets of notes.
    if (heap.dry.on && !on) {
        drawNotes(heap.dry.shown, platform::videoMemory());
        if (BackBuffer) drawNotes(heap.dry.pending, BackBuffer);
    }
    heap.dry = {};
    heap.dry.on = on;
}

bool dryFrames() { return heap.dry.on; }

bool noteDryDraw(std::uint8_t id, std::uint16_t x, std::uint16_t y, std::uint8_t paletteFlag) {
    if (!heap.dry.on) return false;
    // Pictures with a palette are noted too, so the redraw in setDryFrames includes them. With 16
    // notes held, a 17th is left out.
    if (heap.dry.pending.count < heap.dry.pending.items.size()) heap.dry.pending.items[heap.dry.pending.count++] = {id, x, y};
    if (paletteFlag == 0) return true;
    heap.dry.backDrawn = true;
    // False makes drawImage go on to load the palette and draw the pixels.
    return false;
}

void setHeapOverflowCleanup(void (*cleanup)()) { heap.overflowCleanup = cleanup; }

} // namespace gfx
