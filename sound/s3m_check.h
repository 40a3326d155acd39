// What the kit's loader checks in an S3M file before the player library sees it, and the
// corrections that make the library play the song clock the way Scream Tracker 3 does.
#pragma once

#include <cstdint>
#include <vector>

namespace sound {

// 0, or the code of the first fault: 29 when a part lies past the end of the file; 15 for a
// missing "SCRM", an unknown file type or sample format, an order list with no pattern in it or
// an unknown instrument type; 14 for an AdLib instrument or a stereo, 16-bit or packed sample; 16
// for a sample longer than 65519 bytes. Empty instrument slots are fine. When it answers 0 the
// bytes are corrected in place: a header tempo of 32 or less becomes 125, and a pattern break
// whose parameter reads as a decimal above 63 breaks to row 63.
std::uint16_t checkS3m(std::vector<std::uint8_t>& bytes);

// The longest sample the kit takes.
inline constexpr std::uint32_t LongestSample = 65519;

} // namespace sound
