// render-soundtrack: plays a module once through libxmp, writes it as a WAV file and reports
// its levels and how the sound rises on the rows where the show flashes.
// Usage: render-soundtrack [module, default vartelio.s3m] [wav file, default vartelio.wav]
#include "render.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char** argv) {
    const char* modulePath = argc > 1 ? argv[1] : "vartelio.s3m";
    const char* wavPath = argc > 2 ? argv[2] : "vartelio.wav";
    std::ifstream in(modulePath, std::ios::binary);
    const std::vector<std::uint8_t> module{std::istreambuf_iterator<char>(in), {}};
    if (!in && !in.eof()) {
        std::fprintf(stderr, "render-soundtrack: cannot read %s\n", modulePath);
        return 1;
    }
    const auto r = soundtrack::render(module, 44100, true);
    if (!r.error.empty()) {
        std::fprintf(stderr, "render-soundtrack: %s\n", r.error.c_str());
        return 1;
    }
    const auto wav = soundtrack::toWav(r);
    std::ofstream(wavPath, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                   static_cast<std::streamsize>(wav.size()));

    const auto levels = soundtrack::measureLevels(r);
    const double seconds = static_cast<double>(r.samples.size()) / r.channels / r.rate;
    std::printf("%s: %.1f s, %zu row starts\n", wavPath, seconds, r.rows.size());
    std::printf("peak %.2f dBFS, rms %.2f dBFS, %zu samples at full scale\n", levels.peakDbfs, levels.rmsDbfs,
                levels.fullScaleSamples);
    for (const auto& row : r.rows) {
        if (row.at.row == 0) std::printf("  position %2d starts at %7.3f s\n", row.at.position,
                                         static_cast<double>(row.frame) / r.rate);
    }

    const auto flashes = soundtrack::flashRows();
    std::vector<double> onFlash, elsewhere;
    for (const auto& row : r.rows) {
        const double rise = soundtrack::onsetRiseDb(r, row.at);
        const bool flash = std::find(flashes.begin(), flashes.end(), row.at) != flashes.end();
        (flash ? onFlash : elsewhere).push_back(rise);
        if (flash && rise < 3.0) std::printf("  weak hit under the flash at (%d, %d): %+.1f dB\n",
                                             row.at.position, row.at.row, rise);
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("onset rise at %zu flash rows: median %+.1f dB, lowest %+.1f dB; other rows: median %+.1f dB\n",
                onFlash.size(), median(onFlash), onFlash.empty() ? 0.0 : *std::min_element(onFlash.begin(), onFlash.end()),
                median(elsewhere));
    return 0;
}
