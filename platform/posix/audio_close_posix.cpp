// Windows twin: platform/windows/audio_close_windows.cpp.
// SDL's close waits for its audio thread, and that thread can sit for ever in the sound server's
// poll when the server stops taking sound (a suspended or hung sink). A signal with a handler that
// does nothing ends such a poll; the thread then sees the device closing and ends, so the close,
// and with it the program's end, never hangs. The signal comes from a timer aimed at that thread
// alone: the close starts no thread of its own, so it also works where no new thread can be had.
#include "platform/sdl/audio_close.h"

#include <csignal>
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

namespace platform::sdl {
namespace {

extern "C" void onWake(int) {}

} // namespace

void noteAudioCallbackThread(AudioCallbackThread& callbackThread) {
    if (callbackThread.id.load(std::memory_order_relaxed) == 0) callbackThread.id = syscall(SYS_gettid);
}

void closeAudioDevice(SDL_AudioDeviceID device, AudioCallbackThread& callbackThread) {
    const long thread = callbackThread.id.load();
    struct sigaction previous {};
    timer_t waker{};
    bool waking = false;
    if (thread) {
        struct sigaction action {};
        action.sa_handler = onWake;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        if (sigaction(SIGUSR2, &action, &previous) == 0) {
            sigevent event{};
            event.sigev_notify = SIGEV_THREAD_ID;
            event.sigev_signo = SIGUSR2;
            event._sigev_un._tid = pid_t(thread);
            const itimerspec every50ms{{0, 50'000'000}, {0, 50'000'000}};
            waking = timer_create(CLOCK_MONOTONIC, &event, &waker) == 0;
            if (waking) timer_settime(waker, 0, &every50ms, nullptr);
            else sigaction(SIGUSR2, &previous, nullptr);
        }
    }
    SDL_CloseAudioDevice(device);
    if (waking) {
        timer_delete(waker);
        sigaction(SIGUSR2, &previous, nullptr);
    }
    callbackThread.id = 0;
}

} // namespace platform::sdl
