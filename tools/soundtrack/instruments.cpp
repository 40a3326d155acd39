// Synthesis of the soundtrack's samples. Everything is computed in doubles from fixed seeds and
// then scaled to the full 8-bit range; the mix levels live in the score's volume columns.
#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace soundtrack {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double MiddleC = 261.6255653005986;  // C-4 in the score sounds at this pitch
constexpr double Rate = SampleRate;
constexpr double Nyquist = Rate / 2;

using Signal = std::vector<double>;

// Seeded noise, so the same build gives the same bytes.
struct Noise {
    std::uint32_t state;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

std::size_t samplesFor(double seconds) { return static_cast<std::size_t>(std::lround(seconds * Rate)); }

double timeOf(std::size_t i) { return static_cast<double>(i) / Rate; }

// One-pole low-pass coefficient for a cut-off frequency.
double onePole(double cutoffHz) { return 1.0 - std::exp(-2.0 * Pi * cutoffHz / Rate); }

// Two-pole roll-off of harmonic amplitudes above a cut-off, as a gentle analogue filter would.
double rollOff(double hz, double cutoffHz) {
    const double r = hz / cutoffHz;
    return 1.0 / std::sqrt(1.0 + r * r * r * r);
}

// Short linear ramps at both ends so one-shots neither click in nor click out.
void softenEnds(Signal& s, double inSeconds, double outSeconds) {
    const std::size_t in = std::min(samplesFor(inSeconds), s.size());
    const std::size_t out = std::min(samplesFor(outSeconds), s.size());
    for (std::size_t i = 0; i < in; ++i) s[i] *= static_cast<double>(i) / static_cast<double>(in);
    for (std::size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(out);
}

std::vector<std::int8_t> toEightBit(const Signal& s) {
    double peak = 1e-9;
    for (const double v : s) peak = std::max(peak, std::abs(v));
    std::vector<std::int8_t> out(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        out[i] = static_cast<std::int8_t>(std::clamp(std::lround(s[i] * 127.0 / peak), -128L, 127L));
    }
    return out;
}

// The C2spd that makes a sample whose root sounds at rootHz play C-4 at middle C.
std::uint32_t c2spdFor(double rootHz) { return static_cast<std::uint32_t>(std::lround(MiddleC * Rate / rootHz)); }

// The frequency nearest to `hz` that fits a whole number of cycles into `loopLength` samples.
double fitToLoop(double hz, std::size_t loopLength) {
    const double cycles = std::max(1.0, std::round(hz * static_cast<double>(loopLength) / Rate));
    return cycles * Rate / static_cast<double>(loopLength);
}

double semitones(double n) { return std::pow(2.0, n / 12.0); }

s3m::Instrument oneShot(const char* name, const Signal& s, double rootHz) {
    s3m::Instrument ins;
    ins.name = name;
    ins.data = toEightBit(s);
    ins.c2spd = c2spdFor(rootHz);
    return ins;
}

s3m::Instrument looped(const char* name, const Signal& s, std::size_t loopStart, double rootHz) {
    s3m::Instrument ins = oneShot(name, s, rootHz);
    ins.loop = true;
    ins.loopStart = static_cast<std::uint32_t>(loopStart);
    ins.loopEnd = static_cast<std::uint32_t>(s.size());
    return ins;
}

// ---- drums (played at C-4, that is at the rate they were made) ----

s3m::Instrument kick() {
    Signal s(samplesFor(0.42));
    Noise noise{0x4B1C4u};
    double phase = 0, click = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double hz = 46.0 + 115.0 * std::exp(-t / 0.03) + 220.0 * std::exp(-t / 0.004);
        phase += 2.0 * Pi * hz / Rate;
        click += onePole(3000) * (noise.next() - click);
        const double body = std::sin(phase) * std::exp(-t / 0.2);
        s[i] = std::tanh(1.8 * body) + 0.5 * click * std::exp(-t / 0.004);
    }
    softenEnds(s, 0.0005, 0.03);
    return oneShot("kick", s, MiddleC);
}

s3m::Instrument snare() {
    Signal s(samplesFor(0.32));
    Noise noise{0x5A4E3u};
    double low = 0, band = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double n = noise.next();
        low += onePole(900) * (n - low);
        band += onePole(7000) * ((n - low) - band);  // noise between about 1 and 7 kHz
        const double body = 0.55 * std::sin(2.0 * Pi * 182.0 * t) * std::exp(-t / 0.045) +
                            0.3 * std::sin(2.0 * Pi * 331.0 * t) * std::exp(-t / 0.025);
        s[i] = body + 1.1 * band * std::exp(-t / 0.1);
    }
    softenEnds(s, 0.0005, 0.03);
    return oneShot("snare", s, MiddleC);
}

// Hats and crash: high-passed noise plus a cluster of inharmonic partials, the "metal".
Signal metal(double seconds, double decay, double cutoffHz, std::uint32_t seed, int partials) {
    Signal s(samplesFor(seconds));
    Noise noise{seed};
    std::vector<double> hz, phase;
    for (int p = 0; p < partials; ++p) {
        hz.push_back(3000.0 + 6500.0 * (0.5 + 0.5 * noise.next()));
        phase.push_back(Pi * noise.next());
    }
    double low = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double n = noise.next();
        low += onePole(cutoffHz) * (n - low);
        double ring = 0;
        for (std::size_t p = 0; p < hz.size(); ++p) ring += std::sin(2.0 * Pi * hz[p] * t + phase[p]);
        s[i] = ((n - low) + 0.35 * ring / static_cast<double>(partials)) * std::exp(-t / decay);
    }
    return s;
}

s3m::Instrument closedHat() {
    Signal s = metal(0.09, 0.018, 6000, 0xC1A5u, 6);
    softenEnds(s, 0.0003, 0.02);
    return oneShot("closed hat", s, MiddleC);
}

s3m::Instrument openHat() {
    Signal s = metal(0.45, 0.14, 5500, 0x0BE4u, 6);
    softenEnds(s, 0.0003, 0.08);
    return oneShot("open hat", s, MiddleC);
}

s3m::Instrument crash() {
    Signal s = metal(1.7, 0.55, 3000, 0xC4A54u, 24);
    softenEnds(s, 0.002, 0.25);
    return oneShot("crash", s, MiddleC);
}

// A noise sweep for build-ups: a resonant band-pass rising from 300 Hz to 6 kHz, 18 rows of the
// main pace long. It swells to its brightest and then falls away over its last fifth of a second,
// so the hit it leads to lands on a clean edge.
s3m::Instrument riser() {
    Signal s(samplesFor(2.16));
    Noise noise{0x515Eu};
    double low = 0, band = 0;
    const double length = static_cast<double>(s.size()) / Rate;
    constexpr double FallSeconds = 0.2;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double x = t / length;
        const double f = 2.0 * std::sin(Pi * std::min(0.45 * Nyquist, 300.0 * std::pow(20.0, x)) / Rate);
        const double q = 0.25;  // state-variable filter damping
        const double high = noise.next() - low - q * band;
        band += f * high;
        low += f * band;
        const double fall = std::clamp((length - t) / FallSeconds, 0.0, 1.0);
        s[i] = band * (0.15 + 0.85 * x * x) * fall * fall;
    }
    softenEnds(s, 0.01, 0.0);
    return oneShot("riser", s, MiddleC);
}

// ---- tonal instruments ----

// A band-limited sawtooth voice, its harmonics shaped by `cutoffAt(t)`.
template <typename Cutoff>
void addSaw(Signal& s, double hz, double gain, double phase0, Cutoff cutoffAt) {
    const int harmonics = static_cast<int>(0.45 * Rate / hz);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double fc = cutoffAt(t);
        double v = 0;
        for (int k = 1; k <= harmonics; ++k) {
            v += std::sin(2.0 * Pi * k * hz * t + k * phase0) * rollOff(k * hz, fc) / k;
        }
        s[i] += gain * v;
    }
}

// Bass: a saw whose filter closes over the first fifth of a second, then a steady loop.
s3m::Instrument bass() {
    const std::size_t attack = samplesFor(0.2);
    const std::size_t loop = 4096;
    const double hz = fitToLoop(MiddleC / 2, loop);  // made at C-3, played an octave or two down
    Signal s(attack + loop, 0.0);
    const double attackSeconds = timeOf(attack);
    addSaw(s, hz, 1.0, 0.0, [&](double t) {
        const double rest = std::max(0.0, 1.0 - t / attackSeconds);
        return 650.0 + 2600.0 * rest * rest * rest;
    });
    for (std::size_t i = 0; i < s.size(); ++i) s[i] += 0.6 * std::sin(2.0 * Pi * hz * timeOf(i));  // sub
    softenEnds(s, 0.002, 0.0);
    return looped("bass", s, attack, hz);
}

// A chord made of semitone offsets over the root, in equal temperament.
using Chord = std::vector<int>;

// Pads: three detuned saws per chord note, a soft swell and a filter that breathes once per loop.
s3m::Instrument pad(const char* name, const Chord& chord, std::uint32_t seed) {
    const std::size_t attack = samplesFor(0.12);
    const std::size_t loop = 32768;
    const double loopSeconds = static_cast<double>(loop) / Rate;
    const double root = fitToLoop(MiddleC, loop);
    Signal s(attack + loop, 0.0);
    Noise noise{seed};
    for (std::size_t n = 0; n < chord.size(); ++n) {
        const double gain = n == 0 ? 1.0 : (chord[n] >= 12 ? 0.5 : 0.8);
        for (const double cents : {-9.0, 0.0, 9.0}) {
            const double hz = fitToLoop(root * semitones(chord[n] + cents / 100.0), loop);
            addSaw(s, hz, gain, Pi * noise.next(), [&](double t) {
                return 1500.0 * (1.0 + 0.3 * std::sin(2.0 * Pi * (t - timeOf(attack)) / loopSeconds));
            });
        }
    }
    for (std::size_t i = 0; i < attack; ++i) {
        const double x = std::sin(0.5 * Pi * static_cast<double>(i) / static_cast<double>(attack));
        s[i] *= x * x;
    }
    return looped(name, s, attack, root);
}

// Stabs: a bright chord whose filter snaps shut, the classic rave hit, doubled an octave up and
// struck with a 30 ms burst of noise above 2.5 kHz, so that it cuts through the mix as an
// orchestral hit does.
s3m::Instrument stab(const char* name, const Chord& chord) {
    Signal s(samplesFor(0.6), 0.0);
    for (const int note : chord) {
        for (const double cents : {-6.0, 6.0}) {
            for (const int octave : {0, 12}) {
                addSaw(s, MiddleC * semitones(note + octave + cents / 100.0), octave ? 0.5 : 1.0, 0.3 * note,
                       [](double t) { return 500.0 + 9000.0 * std::exp(-t / 0.06); });
            }
        }
    }
    double power = 0;
    for (const double v : s) power += v * v;
    const double strike = 6.0 * std::sqrt(power / static_cast<double>(s.size()));  // against the chord's level
    Noise noise{0x57AB5u};
    double low = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double n = noise.next();
        low += onePole(2500) * (n - low);
        s[i] = s[i] * std::exp(-t / 0.22) + strike * (n - low) * std::exp(-t / 0.03);
    }
    softenEnds(s, 0.001, 0.05);
    return oneShot(name, s, MiddleC);
}

// Lead: a narrow pulse with a vibrato that grows in over the attack; the loop holds exactly
// one vibrato cycle, so the vibrato runs on seamlessly.
s3m::Instrument lead() {
    const std::size_t attack = samplesFor(0.35);
    const std::size_t loop = 4096;
    const double hz = fitToLoop(2 * MiddleC, loop);  // made at C-5
    const double vibratoHz = Rate / static_cast<double>(loop);
    const double depth = 0.016;  // +-0.28 semitone
    const double attackSeconds = timeOf(attack);
    const int harmonics = static_cast<int>(0.45 * Rate / hz);
    Signal s(attack + loop, 0.0);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double grow = std::min(1.0, t / attackSeconds);
        const double wobble = grow * depth * hz / vibratoHz * std::sin(2.0 * Pi * vibratoHz * t);
        const double fc = 3500.0 + 3000.0 * (1.0 - grow);
        double v = 0;
        for (int k = 1; k <= harmonics; ++k) {
            const double pulse = std::sin(Pi * k * 0.3) / k;  // 30% pulse width
            v += pulse * rollOff(k * hz, fc) * std::sin(k * (2.0 * Pi * hz * t + wobble));
        }
        s[i] = v;
    }
    softenEnds(s, 0.003, 0.0);
    return looped("lead", s, attack, hz);
}

// Pluck: a plucked string (Karplus-Strong) for arpeggios, made at C-5.
s3m::Instrument pluck() {
    const std::size_t period = 42;
    Signal s(samplesFor(0.8), 0.0);
    Noise noise{0x9E3779B9u};
    std::vector<double> line(period + 1);
    double low = 0;
    for (double& v : line) {
        low += 0.5 * (noise.next() - low);
        v = low;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double out = line[i % line.size()];
        const double next = line[(i + 1) % line.size()];
        line[i % line.size()] = 0.4985 * (out + next);
        s[i] = out;
    }
    softenEnds(s, 0.0005, 0.05);
    // Each output averages the string's values one period and one period less one sample ago.
    return oneShot("pluck", s, Rate / (static_cast<double>(period) + 0.5));
}

}  // namespace

std::vector<s3m::Instrument> makeInstruments() {
    const Chord minor = {0, 3, 7, 12};
    const Chord major = {0, 4, 7, 12};
    std::vector<s3m::Instrument> all = {
        kick(),  snare(),  closedHat(), openHat(), crash(), riser(), bass(), pad("pad minor", minor, 0x9AD1u),
        pad("pad major", major, 0x9AD2u), stab("stab minor", minor), stab("stab major", major), lead(), pluck(),
    };
    for (std::size_t i = 0; i < all.size(); ++i) all[i].fileName = "vart" + std::to_string(i + 1) + ".smp";
    return all;
}

}  // namespace soundtrack
