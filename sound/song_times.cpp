// One pass of the song in a libxmp context of its own, noting when each asked row first starts.
#include "sound/song_times.h"

#include <xmp.h>

#include <algorithm>
#include <array>

namespace sound {

std::vector<std::int64_t> firstRowStartsNs(const char* moduleName, std::span<const RowQuery> rows) {
    xmp_context context = xmp_create_context();
    if (!context) return {};
    if (xmp_load_module(context, moduleName) != 0) {
        xmp_free_context(context);
        return {};
    }
    std::vector<std::int64_t> starts(rows.size(), -1);
    if (xmp_start_player(context, XMP_MIN_SRATE, XMP_FORMAT_MONO | XMP_FORMAT_8BIT) == 0) {
        xmp_frame_info frame{};
        xmp_get_frame_info(context, &frame);
        // The kit plays the header's first `speed` ticks as silence before the first row.
        const std::int64_t leadNs = frame.bpm > 0 ? std::int64_t(frame.speed) * 2'500'000'000ll / frame.bpm : 0;
        std::size_t left = rows.size();
        int lastPosition = -1, lastRow = -1;
        while (left > 0 && xmp_play_frame(context) == 0) {
            xmp_get_frame_info(context, &frame);
            if (frame.loop_count > 0) break;
            if (frame.pos == lastPosition && frame.row == lastRow) continue;
            lastPosition = frame.pos;
            lastRow = frame.row;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const RowQuery& query = rows[i];
                if (starts[i] >= 0 || frame.pos != query.at.position || (!query.anyRow && frame.row != query.at.row)) continue;
                starts[i] = leadNs + std::int64_t(frame.time) * 1'000'000ll;
                --left;
            }
        }
        xmp_end_player(context);
    }
    xmp_release_module(context);
    xmp_free_context(context);
    return starts;
}

} // namespace sound
