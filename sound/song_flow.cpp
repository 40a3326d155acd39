// Scream Tracker 3's rules for the song's course. The pattern loop is one start row and one
// counter for the whole song, whatever channel its commands stand in; the commands of a row are
// taken in channel order, and a loop that plays again wins over a jump or break on its row, which
// is taken once the loop is done.
#include "sound/song_flow.h"

namespace sound {
namespace {

constexpr std::uint8_t OrderEnd = 255;
constexpr std::uint8_t LastRow = FlowRowsPerPattern - 1;

// The position `index` stands for: passing over entries that name no pattern, starting over at
// the first entry past the end of the list or at a 255. A list that names no pattern gives 0.
std::uint16_t resolvePosition(const SongFlow& flow, std::size_t index) {
    for (std::size_t steps = 0; steps <= 2 * flow.orders.size(); ++steps) {
        if (index >= flow.orders.size() || flow.orders[index] == OrderEnd) index = 0;
        if (index < flow.orders.size() && flow.orders[index] < flow.patterns) return std::uint16_t(index);
        ++index;
    }
    return 0;
}

} // namespace

void addFlowRow(SongFlow& flow, std::span<const FlowCommand> commands) {
    if (flow.rowBegin.empty()) flow.rowBegin.push_back(0);
    flow.commands.insert(flow.commands.end(), commands.begin(), commands.end());
    flow.rowBegin.push_back(std::uint32_t(flow.commands.size()));
}

std::span<const FlowCommand> flowCommandsAt(const SongFlow& flow, std::uint16_t position, std::uint16_t row) {
    if (position >= flow.orders.size() || row >= FlowRowsPerPattern) return {};
    const std::size_t i = std::size_t(flow.orders[position]) * FlowRowsPerPattern + row;
    if (i + 1 >= flow.rowBegin.size()) return {};
    return std::span<const FlowCommand>(flow.commands).subspan(flow.rowBegin[i], flow.rowBegin[i + 1] - flow.rowBegin[i]);
}

SongPlace songStart(const SongFlow& flow) {
    SongPlace start;
    start.position = resolvePosition(flow, 0);
    return start;
}

std::uint16_t followingPosition(const SongFlow& flow, std::uint16_t position) {
    return resolvePosition(flow, std::size_t(position) + 1);
}

SongPlace nextSongRow(const SongFlow& flow, const SongPlace& place) {
    SongPlace next = place;
    int jump = -1, breakRow = -1, loopBack = -1;
    for (const FlowCommand& command : flowCommandsAt(flow, place.position, place.row)) {
        switch (command.kind) {
        case FlowCommand::Jump: jump = command.value; break;
        case FlowCommand::Break: breakRow = command.value > LastRow ? LastRow : command.value; break;
        case FlowCommand::LoopStart: next.loopStart = std::uint8_t(place.row); break;
        case FlowCommand::LoopBack:
            if (next.loopCounter == 0) {
                next.loopCounter = command.value;
                loopBack = next.loopStart;
            } else if (--next.loopCounter > 0) {
                loopBack = next.loopStart;
            } else {
                // Done: a later loop with no start of its own begins after this row.
                next.loopStart = std::uint8_t(place.row + 1);
            }
            break;
        }
    }

    if (loopBack >= 0 && loopBack <= LastRow) {
        next.move = SongMove::LoopBack;
        next.row = std::uint16_t(loopBack);
        return next;
    }
    const bool jumps = loopBack < 0 && (jump >= 0 || breakRow >= 0);
    if (!jumps && loopBack < 0 && place.row < LastRow) {
        next.move = SongMove::NextRow;
        next.row = std::uint16_t(place.row + 1);
        return next;
    }

    // The song enters a position: by a jump or break, or past the pattern's last row.
    next.move = !jumps ? SongMove::NextPosition : jump >= 0 ? SongMove::Jump : SongMove::Break;
    next.position = next.move == SongMove::Jump ? resolvePosition(flow, std::size_t(jump)) : followingPosition(flow, place.position);
    next.row = jumps && breakRow >= 0 ? std::uint16_t(breakRow) : 0;
    next.loopStart = 0;
    if (jumps && next.position != place.position) next.loopCounter = 0;
    if (next.position <= place.position) next.loopCount = std::uint16_t((next.loopCount + 1) % 256);
    return next;
}

} // namespace sound
