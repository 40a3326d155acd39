// BackBuffer and presentFrame over the platform's screen. The copy and the clear move whole
// frames; nothing tracks changed areas here (the window layer skips unchanged frames itself).
#include "gfx/frame.h"

#include "gfx/frame_heap.h"

#include "platform/display.h"
#include "platform/exit_codes.h"

#include <cstdlib>
#include <cstring>

namespace gfx {

std::uint8_t* BackBuffer = nullptr;

bool setGraphicsMode() { return platform::setMode(platform::ModeGraphics); }

void setTextMode() { platform::setMode(platform::ModeText); }

void allocBackBuffer() {
    auto* bytes = static_cast<std::uint8_t*>(heap.allocate(FrameBytes));
    if (!bytes) {
        if (heap.overflowCleanup) heap.overflowCleanup();
        setTextMode();
        std::exit(platform::ExitHeapOverflow);
    }
    BackBuffer = bytes;
}

void freeBackBuffer() {
    std::free(BackBuffer);
    BackBuffer = nullptr;
}

void fillBuffer(std::uint8_t colour, std::uint8_t* frame) { std::memset(frame, colour, FrameBytes); }

void copyBuffer(const std::uint8_t* source, std::uint8_t* destination) {
    std::memcpy(destination, source, FrameBytes);
}

void waitRetrace() { platform::waitVerticalRetrace(); }

void presentFrame() {
    copyBuffer(BackBuffer, platform::videoMemory());
    waitRetrace();
    fillBuffer(0, BackBuffer);
}

void setHeapOverflowCleanup(void (*cleanup)()) { heap.overflowCleanup = cleanup; }

} // namespace gfx
