// The native setup dialog's answer to a list of keys, for the browser test to hold the page to:
// run on the headless text screen in a fresh folder, it prints as JSON the screen at every key
// read (cells as hex), the console lines and the bytes of the MIDAS.CFG it wrote (hex, empty
// when none). Usage: dialog_reference KEY... (decimal DOS key codes)
#include "platform/headless/controls.h"
#include "platform/headless/text_controls.h"
#include "setup/setup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string hex(const std::uint8_t* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<std::uint16_t> keys;
    for (int i = 1; i < argc; ++i) keys.push_back(std::uint16_t(std::atoi(argv[i])));

    const fs::path folder = fs::temp_directory_path() / ("vartelio-dialog-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);
    platform::headless::reset();
    platform::headless::resetTextScreen();
    platform::headless::scriptKeys(keys);
    setup::ensureSoundConfig();

    std::string written;
    if (std::ifstream file{"MIDAS.CFG", std::ios::binary}) {
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        written = hex(bytes.data(), bytes.size());
    }
    std::printf("{\"screens\": [");
    const auto& shots = platform::headless::textSnapshots();
    for (std::size_t i = 0; i < shots.size(); ++i)
        std::printf("%s\"%s\"", i ? ", " : "", hex(shots[i].cells.data(), shots[i].cells.size()).c_str());
    std::printf("], \"console\": %s, \"config\": \"%s\"}\n",
                quoted(platform::headless::consoleTranscript()).c_str(), written.c_str());
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
    return 0;
}
