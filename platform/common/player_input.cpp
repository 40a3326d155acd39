// The viewer's commands between the platform's input side and the player, and the bar the player
// last asked the presenter to draw. Shared by every platform.
#include "platform/player.h"

#include <cstddef>

namespace platform {
namespace {

constexpr std::size_t QueueLength = 32;

// Main loop only: the input side pushes from the event pump, the player takes once a frame.
struct PlayerInput {
    std::array<PlayerCommand, QueueLength> queue{};
    std::size_t first = 0; // the oldest waiting command
    std::size_t count = 0;
    Bar bar{};
};
PlayerInput input;

} // namespace

void pushCommand(const PlayerCommand& command) {
    // A viewer who holds a key down faster than the show takes them loses the newest, not the order.
    if (input.count == QueueLength) return;
    input.queue[(input.first + input.count) % QueueLength] = command;
    ++input.count;
}

bool takeCommand(PlayerCommand& out) {
    if (input.count == 0) return false;
    out = input.queue[input.first];
    input.first = (input.first + 1) % QueueLength;
    --input.count;
    return true;
}

bool commandWaiting() { return input.count > 0; }

void clearCommands() {
    input.first = 0;
    input.count = 0;
}

void showBar(const Bar& bar) { input.bar = bar; }

const Bar& shownBar() { return input.bar; }

} // namespace platform
