// A bounded queue of jobs and the threads that take them.
#include "tools/capture/encoders.h"

#include "platform/display.h"
#include "tools/capture/interrupt.h"
#include "tools/capture/picture.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace capture {

// Takes screens from one calling thread, turns them into PNG files on worker threads and remembers
// the lowest output frame that could not be written. encodeFrames copies a screen into a Job and
// queues it; work takes jobs in order, encodes outside the lock and writes the files. Queue, flags
// and outcome are shared under one mutex, with one condition variable for both directions.
// startEncoders comes first and finishEncoders last: it deletes the Encoders, so the pointer is
// dead afterwards.
struct Job {
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, 768> dac;
    std::uint64_t first;
    std::uint32_t count;
};

struct Encoders {
    EncoderSettings settings;
    std::vector<std::thread> workers;
    std::mutex lock;
    // Workers wait here for a job or for closing, and encodeFrames waits here for room. Both kinds
    // of waiter share it, hence notify_all throughout: notify_one could wake the wrong kind.
    std::condition_variable changed;
    std::deque<Job> queue;
    bool closing = false;
    bool failed = false;
    EncodersOutcome outcome;
};

namespace {

std::vector<std::uint8_t> encode(const EncoderSettings& settings, const Job& job) {
    if (settings.aspect) {
        RgbImage image;
        screenToAspect(job.pixels.data(), job.dac.data(), settings.scale, image);
        return encodeRgbPng(image, settings.compression);
    }
    std::uint8_t palette[768];
    dacToPalette(job.dac.data(), palette);
    return encodeIndexedPng(platform::ScreenWidth, platform::ScreenHeight, job.pixels.data(), palette,
                            settings.compression);
}

void work(Encoders& encoders) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> held(encoders.lock);
            encoders.changed.wait(held, [&] { return encoders.closing || !encoders.queue.empty(); });
            // Empty after the wait means closing is set, so a worker leaves only once the queue
            // has been drained.
            if (encoders.queue.empty()) return;
            job = std::move(encoders.queue.front());
            encoders.queue.pop_front();
            // After a failure the frames still to come are dropped; those being written finish.
            if (encoders.failed) {
                held.unlock();
                encoders.changed.notify_all();
                continue;
            }
        }
        encoders.changed.notify_all();
        const std::vector<std::uint8_t> png = encode(encoders.settings, job);
        // A screen that stands for several frames (a rate above the retrace's) is written once;
        // its repeats link to that file.
        const std::string firstPath = framePath(encoders.settings.framesDir, job.first);
        // With first 10 and count 3, 000010.png is written and 000011.png and 000012.png are made
        // from it.
        for (std::uint32_t i = 0; i < job.count; ++i) {
            const std::string path = i == 0 ? firstPath : framePath(encoders.settings.framesDir, job.first + i);
            int error = 0;
            if (i == 0 ? !writeFile(path, png, &error) : !writeCopy(firstPath, path, png, &error)) {
                // The line names the lowest frame that failed: the frames before it are all there.
                std::lock_guard<std::mutex> held(encoders.lock);
                encoders.failed = true;
                // Workers fail in any order: if frame 40 fails and a slower worker then fails at
                // 38, 38 replaces it. Jobs leave the queue in frame order, so those before the
                // failed one were already taken and run to their end.
                if (job.first + i < encoders.outcome.firstFailed) {
                    encoders.outcome.firstFailed = job.first + i;
                    encoders.outcome.error = path + ": " + std::strerror(error);
                }
                break;
            }
        }
    }
}

} // namespace

std::string framePath(const std::string& framesDir, std::uint64_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06llu.png", static_cast<unsigned long long>(index));
    return framesDir + name;
}

Encoders* startEncoders(const EncoderSettings& settings) {
    auto* encoders = new Encoders;
    encoders->settings = settings;
    // Interrupts are for the show's thread, which looks at them every frame.
    startThreadsWithoutInterrupts([&] {
        // At least one worker: with none, the bound in encodeFrames would be 0 and its wait would
        // never end.
        for (unsigned i = 0; i < std::max(1u, settings.threads); ++i)
            encoders->workers.emplace_back(work, std::ref(*encoders));
    });
    return encoders;
}

void encodeFrames(Encoders* encoders, const std::uint8_t* pixels, const std::uint8_t* dac, std::uint64_t first,
                  std::uint32_t count) {
    Job job{std::vector<std::uint8_t>(pixels, pixels + platform::ScreenBytes), {}, first, count};
    std::memcpy(job.dac.data(), dac, 768);
    std::unique_lock<std::mutex> held(encoders->lock);
    // With 4 workers at most 8 screens wait here, which bounds the memory. After a failure the
    // workers keep emptying the queue, so this wait still ends.
    encoders->changed.wait(held, [&] { return encoders->queue.size() < 2 * encoders->workers.size(); });
    encoders->queue.push_back(std::move(job));
    held.unlock();
    encoders->changed.notify_all();
}

bool encodersFailed(Encoders* encoders) {
    std::lock_guard<std::mutex> held(encoders->lock);
    return encoders->failed;
}

EncodersOutcome finishEncoders(Encoders* encoders) {
    {
        std::lock_guard<std::mutex> held(encoders->lock);
        encoders->closing = true;
    }
    encoders->changed.notify_all();
    // The outcome is read without the lock, which is right only after every worker has been
    // joined.
    for (std::thread& worker : encoders->workers) worker.join();
    const EncodersOutcome outcome = encoders->outcome;
    delete encoders;
    return outcome;
}

} // namespace capture
