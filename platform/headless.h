// Controls of the headless platform for tests and the capture tool: the in-memory screen and DAC,
// virtual time that advances one retrace period per wait, and scripted Esc.
#pragma once

#include <cstdint>

namespace platform::headless {

// Text mode, video memory and DAC zeroed, virtual time 0, no Esc, no listeners.
void reset();

std::uint8_t currentMode();
std::uint64_t retraceCount();
const std::uint8_t* dacTable(); // 768 bytes, (r, g, b) per entry

// Esc reads as down from the n-th call of escDown on (counted from 0 since reset).
void pressEscFromQuery(std::uint64_t n);
// Esc reads as down at and after virtual time t.
void pressEscFromTimeNs(std::uint64_t t);
std::uint64_t escQueries();

// Called after virtual time has advanced to a retrace start (the audio stand-in renders up to it).
using TimeListener = void (*)(void* user, std::uint64_t nowNs);
void setTimeListener(TimeListener listener, void* user);

// Called at every retrace with what the screen shows at that moment.
using RetraceObserver = void (*)(void* user, const std::uint8_t* videoMemory, const std::uint8_t* dac);
void setRetraceObserver(RetraceObserver observer, void* user);

} // namespace platform::headless
