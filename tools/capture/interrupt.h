// SIGINT and SIGTERM during a capture: they only set a flag, which the run looks at every
// retrace and in its waits for ffmpeg, so that an interrupted capture still closes its WAV and
// removes its temporary files before it ends.
#pragma once

#include <functional>

namespace capture {

// From here on SIGINT and SIGTERM set the flag (cleared now); SIGPIPE and SIGXFSZ are ignored, so
// that a closed pipe or a file-size limit is a failed write with a cause.
void catchInterrupts();
// The handlers from before catchInterrupts.
void releaseInterrupts();

// The signal received since catchInterrupts, or 0.
int interruptSignal();

// Runs `start` so that the threads it starts never take SIGINT or SIGTERM themselves.
void startThreadsWithoutInterrupts(const std::function<void()>& start);

} // namespace capture
