// The file layer's seam for tests: an open whose heap request fails. A write the host refuses is
// the host's seam (platform/host_files_testing.h).
#pragma once

namespace sound {

// Makes the next heap request of an open fail.
void failNextFileStateAllocation();

} // namespace sound
