// The flash analyser's rules. Each pixel keeps the trend of its luminance (and of its red): a
// change counts once the pixel has moved 10% of full luminance away from its last turning point
// with the darker end below 0.80 (for red: a move of more than 20 in (R - G - B) x 320 with a
// saturated red at one end). A flash is a pair of opposing changes, so a second's flashes are half
// its changes. A second holds k flashes when at least a quarter of the pixels each changed 2k
// times in it; the count is taken for every second that ends at a screen.
#include "tools/flashes/analysis.h"

#include "platform/display.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

namespace flashes {

namespace {

constexpr int Pixels = platform::ScreenBytes;
constexpr float LuminanceStep = 0.10f;
constexpr float DarkerBelow = 0.80f;
constexpr float RedStep = 20.0f;
constexpr double SaturatedRed = 0.8;
constexpr std::uint64_t SecondNs = 1'000'000'000ull;
// More changes than a pixel can make in a second (one per screen at 70.086 screens a second).
constexpr std::size_t MostChanges = 128;
// Changes of luminance from one screen to the next are measured in hundredths.
constexpr std::size_t SwingSteps = 100;

// A 6-bit DAC level as an sRGB component (0 to 1) in linear light, as WCAG 2.x gives it.
const std::array<double, 64>& linearLevels() {
    static const std::array<double, 64> levels = [] {
        std::array<double, 64> out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double c = double(i) / 63.0;
            out[i] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return out;
    }();
    return levels;
}

double linear(std::uint8_t level) { return linearLevels()[level & 63]; }

enum class Turn : std::uint8_t { None, Rise, Fall };

// A pixel's way since its last change: the lowest and highest value seen since then, and which
// way that change went (0 before the first).
struct Trend {
    float low = 0;
    float high = 0;
    std::int8_t way = 0;
    bool lowSaturated = false;
    bool highSaturated = false;
};

// A move of at least `step` (more than `step` with `strict`) away from the last turning point is
// a change; `allowed(darker, lighter end)` says whether that pair of ends may count.
template <typename Allowed>
Turn follow(Trend& t, float value, bool saturated, float step, bool strict, Allowed allowed) {
    if (t.way >= 0 && value > t.high) {
        t.high = value;
        t.highSaturated = saturated;
    }
    if (t.way <= 0 && value < t.low) {
        t.low = value;
        t.lowSaturated = saturated;
    }
    const auto far = [&](float a, float b) { return strict ? a - b > step : a - b >= step; };
    if (t.way <= 0 && far(value, t.low) && allowed(t.low, t.lowSaturated, saturated)) {
        t = {value, value, 1, saturated, saturated};
        return Turn::Rise;
    }
    if (t.way >= 0 && far(t.high, value) && allowed(value, saturated, t.highSaturated)) {
        t = {value, value, -1, saturated, saturated};
        return Turn::Fall;
    }
    return Turn::None;
}

// Changes per pixel within the second up to the latest screen, and how many pixels have each count.
struct Counts {
    std::vector<std::uint16_t> perPixel = std::vector<std::uint16_t>(Pixels, 0);
    std::array<std::uint32_t, MostChanges + 1> pixelsWith{};

    Counts() { pixelsWith[0] = Pixels; }
    void add(const std::vector<std::uint32_t>& pixels, int delta) {
        for (const std::uint32_t p : pixels) {
            std::uint16_t& c = perPixel[p];
            --pixelsWith[c];
            c = std::uint16_t(std::clamp<int>(c + delta, 0, int(MostChanges)));
            ++pixelsWith[c];
        }
    }
    // The most changes that at least a quarter of the pixels each made.
    int overQuarter() const {
        const auto needed = std::uint32_t(std::ceil(AreaShare * Pixels));
        std::uint32_t atLeast = 0;
        for (std::size_t c = MostChanges; c > 0; --c) {
            atLeast += pixelsWith[c];
            if (atLeast >= needed) return int(c);
        }
        return 0;
    }
};

// The screens of the last second that made changes.
struct Changes {
    Moment at;
    std::vector<std::uint32_t> general;
    std::vector<std::uint32_t> red;
};

// One kind of flash (general or red) over the run: its counts, the worst second, the stretches.
struct Kind {
    Counts counts;
    double most = 0;
    Moment mostAt;
    bool open = false; // the latest second is over the limit
    std::vector<Place> over;
};

} // namespace

struct Analysis {
    std::uint64_t screens = 0;
    double widestSwing = 0; // the largest change of luminance that a quarter of the pixels made at once
    Moment widestSwingAt;
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(Pixels, 0);
    std::array<std::uint8_t, 768> dac{};
    std::array<float, 256> luminance{};
    std::array<float, 256> red{};
    std::array<bool, 256> saturated{};
    std::vector<Trend> general = std::vector<Trend>(Pixels);
    std::vector<Trend> redTrend = std::vector<Trend>(Pixels);
    std::deque<Changes> second;
    Kind generalKind;
    Kind redKind;
};

double relativeLuminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

Analysis* startAnalysis() { return new Analysis; }

namespace {

void judge(Kind& kind, const std::deque<Changes>& second, bool red) {
    if (second.empty()) {
        kind.open = false;
        return;
    }
    const double flashes = kind.counts.overQuarter() / 2.0;
    if (flashes > kind.most) {
        kind.most = flashes;
        kind.mostAt = second.front().at;
    }
    const bool over = flashes > FlashLimit;
    // A second over the limit that overlaps the stretch before it goes on with that stretch.
    const bool overlaps = !kind.over.empty() && second.front().at.ns <= kind.over.back().to.ns;
    if (over && !kind.open && !overlaps) kind.over.push_back({second.front().at, second.back().at, flashes, red});
    if (over) {
        Place& place = kind.over.back();
        place.to = second.back().at;
        place.flashes = std::max(place.flashes, flashes);
    }
    kind.open = over;
}

} // namespace

void addScreen(Analysis* a, const std::uint8_t* videoMemory, const std::uint8_t* dac, const Moment& at) {
    const bool first = a->screens++ == 0;
    // The second up to this screen: changes a second or more before it have left it.
    bool dropped = false;
    while (!a->second.empty() && a->second.front().at.ns + SecondNs <= at.ns) {
        a->generalKind.counts.add(a->second.front().general, -1);
        a->redKind.counts.add(a->second.front().red, -1);
        a->second.pop_front();
        dropped = true;
    }
    const bool same = !first && std::memcmp(a->memory.data(), videoMemory, Pixels) == 0 &&
                      std::memcmp(a->dac.data(), dac, a->dac.size()) == 0;
    Changes made{at, {}, {}};
    if (!same) {
        std::array<bool, 256> entryChanged{};
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t* c = dac + i * 3;
            const double r = linear(c[0]), g = linear(c[1]), b = linear(c[2]);
            const float l = float(0.2126 * r + 0.7152 * g + 0.0722 * b);
            const float v = float(std::max(0.0, (r - g - b) * 320.0));
            const bool s = r + g + b > 0 && r / (r + g + b) >= SaturatedRed;
            entryChanged[i] = first || l != a->luminance[i] || v != a->red[i] || s != a->saturated[i];
            a->luminance[i] = l;
            a->red[i] = v;
            a->saturated[i] = s;
        }
        std::array<std::uint32_t, SwingSteps + 1> swings{};
        std::array<float, 256> before{};
        if (!first)
            for (int i = 0; i < 256; ++i) before[i] = float(relativeLuminance(a->dac[i * 3], a->dac[i * 3 + 1], a->dac[i * 3 + 2]));
        const auto darkEnough = [](float darker, bool, bool) { return darker < DarkerBelow; };
        const auto redAtOneEnd = [](float, bool lowEnd, bool highEnd) { return lowEnd || highEnd; };
        const std::uint8_t* shownBefore = a->memory.data();
        for (int p = 0; p < Pixels; ++p) {
            const std::uint8_t index = videoMemory[p];
            if (!first && index == shownBefore[p] && !entryChanged[index]) {
                ++swings[0];
                continue;
            }
            if (first) {
                const float l = a->luminance[index], v = a->red[index];
                const bool s = a->saturated[index];
                a->general[std::size_t(p)] = {l, l, 0, s, s};
                a->redTrend[std::size_t(p)] = {v, v, 0, s, s};
                continue;
            }
            const float swing = std::fabs(a->luminance[index] - before[shownBefore[p]]);
            ++swings[std::min<std::size_t>(SwingSteps, std::size_t(swing * SwingSteps))];
            if (follow(a->general[std::size_t(p)], a->luminance[index], a->saturated[index], LuminanceStep, false,
                       darkEnough) != Turn::None)
                made.general.push_back(std::uint32_t(p));
            if (follow(a->redTrend[std::size_t(p)], a->red[index], a->saturated[index], RedStep, true, redAtOneEnd) !=
                Turn::None)
                made.red.push_back(std::uint32_t(p));
        }
        if (!first) {
            std::uint32_t atLeast = 0;
            for (std::size_t step = SwingSteps; step > 0; --step) {
                atLeast += swings[step];
                if (atLeast < std::uint32_t(std::ceil(AreaShare * Pixels))) continue;
                if (double(step) / SwingSteps > a->widestSwing) {
                    a->widestSwing = double(step) / SwingSteps;
                    a->widestSwingAt = at;
                }
                break;
            }
        }
        std::memcpy(a->memory.data(), videoMemory, Pixels);
        std::memcpy(a->dac.data(), dac, a->dac.size());
    }
    const bool added = !made.general.empty() || !made.red.empty();
    if (added) {
        a->generalKind.counts.add(made.general, 1);
        a->redKind.counts.add(made.red, 1);
        a->second.push_back(std::move(made));
    }
    if (added || dropped) {
        judge(a->generalKind, a->second, false);
        judge(a->redKind, a->second, true);
    }
}

Report finishAnalysis(Analysis* a) {
    Report report;
    report.screens = a->screens;
    report.mostFlashes = a->generalKind.most;
    report.mostAt = a->generalKind.mostAt;
    report.mostRed = a->redKind.most;
    report.mostRedAt = a->redKind.mostAt;
    report.widestSwing = a->widestSwing;
    report.widestSwingAt = a->widestSwingAt;
    report.over = a->generalKind.over;
    report.over.insert(report.over.end(), a->redKind.over.begin(), a->redKind.over.end());
    delete a;
    return report;
}

namespace {

std::string where(const Moment& m) {
    char text[96];
    std::snprintf(text, sizeof text, "scene %d at (%u, %u)", m.scene, unsigned(m.song.position), unsigned(m.song.row));
    return text;
}

std::string seconds(std::uint64_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(ns) / 1e9);
    return text;
}

std::string count(double flashes) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", flashes);
    return text;
}

std::string most(const char* kind, double flashes, const Moment& at) {
    if (flashes == 0) return std::string(kind) + ": none\n";
    return std::string(kind) + ": at most " + count(flashes) + " in one second, from " + seconds(at.ns) + " s (" +
           where(at) + ")\n";
}

} // namespace

std::string describe(const Report& report) {
    std::string out = std::to_string(report.screens) + " screens; a flash counts over at least a quarter of the screen\n";
    out += most("general flashes", report.mostFlashes, report.mostAt);
    out += most("red flashes", report.mostRed, report.mostRedAt);
    char swing[160];
    std::snprintf(swing, sizeof swing, "widest change from one screen to the next: %.2f of full luminance over a quarter of the screen, at %s s (%s)\n",
                  report.widestSwing, seconds(report.widestSwingAt.ns).c_str(), where(report.widestSwingAt).c_str());
    out += swing;
    if (report.over.empty()) return out + "no second has more than " + count(FlashLimit) + " flashes\n";
    out += std::to_string(report.over.size()) + " stretch" + (report.over.size() == 1 ? "" : "es") +
           " with more than " + count(FlashLimit) + " flashes in one second:\n";
    for (const Place& place : report.over)
        out += "  " + seconds(place.from.ns) + "-" + seconds(place.to.ns) + " s: " + count(place.flashes) + " " +
               (place.red ? "red " : "") + "flashes, " + where(place.from) + " to " + where(place.to) + "\n";
    return out;
}

} // namespace flashes
