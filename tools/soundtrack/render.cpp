// Drives libxmp one tick at a time, as the show's player does, keeping the sound and the
// row starts side by side so that measurements can look at the exact rows the show flashes on.
#include "render.h"

#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace soundtrack {

Rendering render(const std::vector<std::uint8_t>& module, int rate, bool stereo) {
    Rendering out;
    out.rate = rate;
    out.channels = stereo ? 2 : 1;
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, module.data(), static_cast<long>(module.size())) != 0) {
        out.error = "libxmp cannot load the module";
        xmp_free_context(ctx);
        return out;
    }
    if (xmp_start_player(ctx, rate, stereo ? 0 : XMP_FORMAT_MONO) != 0) {
        out.error = "libxmp cannot start the player";
    } else {
        xmp_frame_info fi{};
        while (xmp_play_frame(ctx) == 0) {
            xmp_get_frame_info(ctx, &fi);
            if (fi.loop_count > 0) break;
            const std::size_t frame = out.samples.size() / static_cast<std::size_t>(out.channels);
            if (fi.frame == 0) out.rows.push_back({{fi.pos, fi.row}, frame});
            const auto* pcm = static_cast<const std::int16_t*>(fi.buffer);
            out.samples.insert(out.samples.end(), pcm, pcm + fi.buffer_size / 2);
        }
        xmp_end_player(ctx);
    }
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return out;
}

namespace {

double toDb(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

// Mean power of the sample frames [from, to), all channels together.
double power(const Rendering& r, std::size_t from, std::size_t to) {
    const auto ch = static_cast<std::size_t>(r.channels);
    to = std::min(to, r.samples.size() / ch);
    if (from >= to) return 0;
    double sum = 0;
    for (std::size_t i = from * ch; i < to * ch; ++i) sum += static_cast<double>(r.samples[i]) * r.samples[i];
    return sum / static_cast<double>((to - from) * ch);
}

// Mean power over [from, to) of the mix split into two bands: the sample-to-sample change (the
// highs, where snares, stabs and crashes attack) and a 150 Hz low-pass (where the kick lands).
struct BandPower {
    double low = 0;
    double high = 0;
};

BandPower bandPower(const Rendering& r, std::size_t from, std::size_t to) {
    const auto ch = static_cast<std::size_t>(r.channels);
    to = std::min(to, r.samples.size() / ch);
    const std::size_t warmUp = static_cast<std::size_t>(r.rate / 50);
    const std::size_t start = from > warmUp ? from - warmUp : 1;
    if (from >= to || start >= to) return {};
    const double k = 1.0 - std::exp(-2.0 * 3.14159265358979 * 150.0 / r.rate);
    BandPower p;
    double low = 0, previous = 0;
    for (std::size_t f = start - 1; f < to; ++f) {
        double mono = 0;
        for (std::size_t c = 0; c < ch; ++c) mono += r.samples[f * ch + c];
        mono /= static_cast<double>(ch);
        low += k * (mono - low);
        if (f >= from) {
            p.low += low * low;
            p.high += (mono - previous) * (mono - previous);
        }
        previous = mono;
    }
    p.low /= static_cast<double>(to - from);
    p.high /= static_cast<double>(to - from);
    return p;
}

}  // namespace

MixLevels measureLevels(const Rendering& r) {
    MixLevels m;
    int peak = 0;
    for (const std::int16_t s : r.samples) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
        if (s == 32767 || s == -32768) ++m.fullScaleSamples;
    }
    m.peakDbfs = toDb(peak / 32768.0);
    m.rmsDbfs = toDb(std::sqrt(power(r, 0, r.samples.size())) / 32768.0);
    return m;
}

double onsetRiseDb(const Rendering& r, const SongRow& row) {
    const auto window = static_cast<std::size_t>(r.rate / 40);
    for (const RowStart& s : r.rows) {
        if (s.at != row) continue;
        const BandPower before = bandPower(r, s.frame >= window ? s.frame - window : 0, s.frame);
        const BandPower after = bandPower(r, s.frame, s.frame + window);
        auto rise = [](double a, double b) { return 10.0 * std::log10(std::max(a, 1.0) / std::max(b, 1.0)); };
        return std::max(rise(after.low, before.low), rise(after.high, before.high));
    }
    return 0;
}

std::vector<std::uint8_t> toWav(const Rendering& r) {
    const auto dataBytes = static_cast<std::uint32_t>(r.samples.size() * 2);
    const auto channels = static_cast<std::uint32_t>(r.channels);
    const auto rate = static_cast<std::uint32_t>(r.rate);
    std::vector<std::uint8_t> out(44 + dataBytes);
    std::size_t at = 0;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at++] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto tag = [&](const char (&t)[5]) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<std::uint8_t>(t[i]);
    };
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    for (const std::int16_t s : r.samples) put(static_cast<std::uint16_t>(s), 2);
    return out;
}

}  // namespace soundtrack
