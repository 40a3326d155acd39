// The file layer's seams for tests: an open whose heap request fails, a write the host refuses.
#pragma once

namespace sound {

// Makes the next heap request of an open fail.
void failNextFileStateAllocation();
// Makes the next write to a file fail with the host's error `hostError`.
void failNextFileWrite(int hostError);

} // namespace sound
