// vartelio-docs: makes the documents' options and keys from the program's own tables.
//   vartelio-docs man TEMPLATE OUT     the manual page, its generated lines filled in
//   vartelio-docs markdown FILE...     each file's generated blocks made anew, in place
//   vartelio-docs check FILE...        exit code 1, naming each file whose blocks differ
#include "tools/docs/docs_text.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Written beside the name and renamed over it, so a failed write leaves the file as it was.
bool writeFile(const std::string& path, const std::string& text) {
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        out << text;
        out.close();
        if (!out) {
            std::remove(partial.c_str());
            return false;
        }
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

int usage() {
    std::cerr << "usage: vartelio-docs man TEMPLATE OUT | markdown FILE... | check FILE...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "man") {
        if (argc != 4) return usage();
        std::string text, error;
        if (!readFile(argv[2], text)) {
            std::cerr << "vartelio-docs: cannot read " << argv[2] << "\n";
            return 1;
        }
        const auto page = docs::renewManPage(text, error);
        if (!page) {
            std::cerr << "vartelio-docs: " << argv[2] << ": " << error << "\n";
            return 1;
        }
        if (!writeFile(argv[3], *page)) {
            std::cerr << "vartelio-docs: cannot write " << argv[3] << "\n";
            return 1;
        }
        return 0;
    }
    if (command != "markdown" && command != "check") return usage();
    int code = 0;
    for (int i = 2; i < argc; ++i) {
        std::string text, error;
        if (!readFile(argv[i], text)) {
            std::cerr << "vartelio-docs: cannot read " << argv[i] << "\n";
            return 1;
        }
        const auto renewed = docs::renewMarkdown(text, error);
        if (!renewed) {
            std::cerr << "vartelio-docs: " << argv[i] << ": " << error << "\n";
            return 1;
        }
        if (*renewed == text) continue;
        if (command == "check") {
            std::cerr << "vartelio-docs: " << argv[i] << "'s tables differ from show/options.cpp (make docs)\n";
            code = 1;
        } else if (!writeFile(argv[i], *renewed)) {
            std::cerr << "vartelio-docs: cannot write " << argv[i] << "\n";
            return 1;
        }
    }
    return code;
}
