// Test seams of the window's presenter: which path draws it, and what it shows.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::sdl {

enum class PresentPath {
    Chosen,   // by what the machine has (asked only)
    Renderer, // SDL's renderer: GL or Direct3D in hardware
    Surface,  // our own scaling into the plain window surface
};

// The path the next window opens with; Chosen lets it follow the machine again.
void askPresentPath(PresentPath path);
PresentPath presentPath();

// The name of the renderer drawing the window ("opengl", "software", ...), or "surface".
const char* presenterName();

// The window's pixels as last presented, as ARGB; false when they cannot be read.
bool readShownPixels(std::vector<std::uint32_t>& pixels, int& width, int& height);

} // namespace platform::sdl
