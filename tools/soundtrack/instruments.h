// The soundtrack's instruments, synthesised from scratch: drums from shaped noise and swept
// sines, tonal instruments additively with loops that hold a whole number of cycles.
#pragma once

#include "tools/s3m/s3m_writer.h"

#include <cstdint>
#include <vector>

namespace soundtrack {

// Every sample is made at this rate: high enough for crisp hats in 8 bits, small enough that
// the longest sample (the crash) stays well inside an S3M sample's 65519 bytes.
inline constexpr int SampleRate = 22050;

// Instrument numbers in the module (1-based, as pattern cells name them).
enum Instrument : std::uint8_t {
    Kick = 1,
    Snare,
    ClosedHat,
    OpenHat,
    Crash,
    Riser,
    Bass,
    PadMinor,
    PadMajor,
    StabMinor,
    StabMajor,
    Lead,
    Pluck,
    InstrumentCount = Pluck
};

// All instruments in module order, each an 8-bit mono sample ready for the writer.
std::vector<s3m::Instrument> makeInstruments();

}  // namespace soundtrack
