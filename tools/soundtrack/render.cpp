// Drives libxmp one tick at a time, as the show's player does, keeping the sound and the
// row starts side by side so that measurements can look at the exact rows the show flashes on.
#include "render.h"

#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace soundtrack {

// Each xmp_play_frame call makes one tick, whose PCM is appended to samples, so the amount
// collected so far is also the clock that dates the rows. On failure the result holds the error
// text with no samples and no rows.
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
    // A format of 0 gives libxmp's default, signed 16-bit interleaved stereo; the mono flag
    // changes only the channel count, so the cast of the buffer below holds for both.
    if (xmp_start_player(ctx, rate, stereo ? 0 : XMP_FORMAT_MONO) != 0) {
        out.error = "libxmp cannot start the player";
    } else {
        xmp_frame_info fi{};
        while (xmp_play_frame(ctx) == 0) {
            xmp_get_frame_info(ctx, &fi);
            // The loop count rises on the first tick after the wrap. Leaving before that tick is
            // stored keeps a second copy of the opening row out of samples and rows.
            if (fi.loop_count > 0) break;
            const std::size_t frame = out.samples.size() / static_cast<std::size_t>(out.channels);
            // Tick 0 opens a row. The frame is taken before this tick's sound is appended, so it
            // points at the tick's first sample: at 44100 Hz, tempo 125 and speed 6, a tick is 882
            // frames and the second row starts at frame 5292.
            if (fi.frame == 0) out.rows.push_back({{fi.pos, fi.row}, frame});
            const auto* pcm = static_cast<const std::int16_t*>(fi.buffer);
            // buffer_size counts bytes, hence the half for 16-bit samples. The copy is needed
            // because libxmp reuses its buffer for the next tick.
            out.samples.insert(out.samples.end(), pcm, pcm + fi.buffer_size / 2);
        }
        xmp_end_player(ctx);
    }
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return out;
}

namespace {

// The floor turns digital silence into -240 dB where the logarithm of zero would give minus
// infinity.
double toDb(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

// Mean power of the sample frames [from, to), all channels together.
double power(const Rendering& r, std::size_t from, std::size_t to) {
    const auto ch = static_cast<std::size_t>(r.channels);
    // Clamping lets a window run past the end of the song, and lets measureLevels pass the sample
    // count, twice the frame count in stereo, to mean everything.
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
    // The low-pass starts from zero, so it first runs over 20 ms ahead of the window (882 frames
    // at 44100 Hz) to settle. Those frames feed the filter but are not summed.
    const std::size_t warmUp = static_cast<std::size_t>(r.rate / 50);
    // The loop begins at start - 1, so that the first counted frame has a real predecessor to
    // differ from. The minimum of 1 keeps that unsigned subtraction from wrapping near the start
    // of the song.
    const std::size_t start = from > warmUp ? from - warmUp : 1;
    if (from >= to || start >= to) return {};
    // One-pole smoothing factor for a 150 Hz corner, about 0.021 at 44100 Hz: each frame moves the
    // filter that fraction of the way to the input.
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
        // Widening to int first matters for -32768, whose magnitude does not fit in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
        if (s == 32767 || s == -32768) ++m.fullScaleSamples;
    }
    m.peakDbfs = toDb(peak / 32768.0);
    m.rmsDbfs = toDb(std::sqrt(power(r, 0, r.samples.size())) / 32768.0);
    return m;
}

// Uses the first start of the row in playing order. A row that was never played gives 0, the same
// as a row with no rise.
double onsetRiseDb(const Rendering& r, const SongRow& row) {
    const auto window = static_cast<std::size_t>(r.rate / 40);
    for (const RowStart& s : r.rows) {
        if (s.at != row) continue;
        const BandPower before = bandPower(r, s.frame >= window ? s.frame - window : 0, s.frame);
        const BandPower after = bandPower(r, s.frame, s.frame + window);
        // Powers below 1, a level of one 16-bit step, count as 1. Silence to silence is then 0 dB,
        // and a hit of power 10000 out of silence is 40 dB instead of infinite.
        auto rise = [](double a, double b) { return 10.0 * std::log10(std::max(a, 1.0) / std::max(b, 1.0)); };
        return std::max(rise(after.low, before.low), rise(after.high, before.high));
    }
    return 0;
}

namespace {

// Running sums of squares, so that the power of any stretch is one subtraction.
struct EnergySums {
    // sums[i] is the total of the first i squares, so the leading zero makes stretches from frame
    // 0 work like the others. After adding 3 and 4 it holds 0, 9, 25, and power(1, 2) is 25 - 9 =
    // 16.
    std::vector<double> sums{0.0};
    void add(double v) { sums.push_back(sums.back() + v * v); }
    double power(std::size_t from, std::size_t to) const {
        to = std::min(to, sums.size() - 1);
        return from < to ? (sums[to] - sums[from]) / static_cast<double>(to - from) : 0.0;
    }
};

// One section of a Butterworth high-pass (the audio cookbook's biquad), direct form I.
struct HighPass {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    HighPass(double hz, double q, int rate) {
        const double w = 2.0 * 3.14159265358979 * hz / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = (1.0 + std::cos(w)) / 2.0 / a0;
        b1 = -(1.0 + std::cos(w)) / a0;
        b2 = b0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value moves first; the other order would overwrite x1 before x2 had received
        // it.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

}  // namespace

// One pass filters the whole song and fills both running sums, after which each row costs a few
// subtractions. The filters run on from the first frame, so no warm-up per row is needed as in
// bandPower.
std::vector<Accent> measureAccents(const Rendering& r) {
    const auto ch = static_cast<std::size_t>(r.channels);
    const std::size_t frames = ch ? r.samples.size() / ch : 0;
    // Fourth order: 24 dB an octave, so a kick's 100 Hz body lies some 100 dB down.
    HighPass first(HighBandHz, 0.54119610, r.rate), second(HighBandHz, 1.30656296, r.rate);
    EnergySums whole, high;
    for (std::size_t f = 0; f < frames; ++f) {
        double mono = 0;
        for (std::size_t c = 0; c < ch; ++c) mono += r.samples[f * ch + c];
        mono /= static_cast<double>(ch);
        whole.add(mono);
        // The two sections in series make the fourth-order filter. Their Q values multiply to
        // about 0.707, which puts the response 3 dB down at HighBandHz.
        high.add(second(first(mono)));
    }
    const auto window = static_cast<std::size_t>(r.rate / 40);
    auto rise = [&](const EnergySums& e, std::size_t at) {
        // The row at frame 0 has an empty window before it, whose power of 0 is then raised to the
        // floor of 1.
        const double before = e.power(at >= window ? at - window : 0, at), after = e.power(at, at + window);
        return 10.0 * std::log10(std::max(after, 1.0) / std::max(before, 1.0));
    };
    std::vector<Accent> out;
    for (const RowStart& s : r.rows) {
        const double level = toDb(std::sqrt(high.power(s.frame, s.frame + window)) / 32768.0);
        out.push_back({s.at, rise(whole, s.frame), rise(high, s.frame), level});
    }
    return out;
}

// Distances are counted in entries of accents, so a bar reaches across position boundaries and the
// playing order is essential.
std::vector<Outshining> outshiningRows(const std::vector<Accent>& accents, const std::vector<SongRow>& flashes) {
    constexpr std::size_t Bar = 16;
    std::vector<bool> flash(accents.size());
    for (std::size_t i = 0; i < accents.size(); ++i) {
        flash[i] = std::find(flashes.begin(), flashes.end(), accents[i].at) != flashes.end();
    }
    std::vector<Outshining> out;
    for (std::size_t i = 0; i < accents.size(); ++i) {
        if (flash[i]) continue;
        const Accent& row = accents[i];
        std::optional<Outshining> found;
        auto against = [&](std::size_t j) {
            const Accent& f = accents[j];
            if (row.highDb <= f.highDb) return;
            // When the row beats both neighbours, the quieter flash is kept. With the row at -20
            // dBFS and flashes at -22 and -18, the one at -22 is kept and brighter is true.
            if (!found || f.highDbfs < found->flash.highDbfs) found = Outshining{row, f, row.highDbfs >= f.highDbfs};
        };
        // The test decrements j before the body runs, so the unsigned index visits i - 1 down to 0
        // without wrapping. The search ends at the nearest flash even if the row does not outshine
        // it.
        for (std::size_t j = i; j-- > 0 && i - j <= Bar;) {
            if (flash[j]) {
                against(j);
                break;
            }
        }
        for (std::size_t j = i + 1; j < accents.size() && j - i <= Bar; ++j) {
            if (flash[j]) {
                against(j);
                break;
            }
        }
        if (found) out.push_back(*found);
    }
    return out;
}

std::vector<std::uint8_t> toWav(const Rendering& r) {
    const auto dataBytes = static_cast<std::uint32_t>(r.samples.size() * 2);
    const auto channels = static_cast<std::uint32_t>(r.channels);
    const auto rate = static_cast<std::uint32_t>(r.rate);
    std::vector<std::uint8_t> out(44 + dataBytes);
    std::size_t at = 0;
    // Shifting out the low byte first gives the little-endian order WAV needs on any host. The
    // buffer already has its final size, so the fields must add up to exactly 44 bytes before the
    // samples.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at++] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The array of five is four letters and their terminator, which is not written.
    auto tag = [&](const char (&t)[5]) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<std::uint8_t>(t[i]);
    };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 + dataBytes - 8.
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
