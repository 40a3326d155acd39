// The window's start request, kept for the window's open; the command line sets it once.
#include "platform/window.h"

namespace platform {
namespace {

WindowStart requested; // set by the program before the first mode set, read at the window's open

} // namespace

void setWindowStart(const WindowStart& start) { requested = start; }
const WindowStart& windowStart() { return requested; }

} // namespace platform
