// make-soundtrack: composes the show's music and writes it as an S3M module.
// Usage: make-soundtrack [output file], by default vartelio.s3m in the current folder.
#include "score.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "vartelio.s3m";
    std::string error;
    const auto bytes = soundtrack::composeSoundtrack(error);
    if (!error.empty()) {
        std::fprintf(stderr, "make-soundtrack: %s\n", error.c_str());
        return 1;
    }
    std::FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make-soundtrack: cannot write %s\n", path);
        return 1;
    }
    std::printf("%s: %zu bytes\n", path, bytes.size());
    return 0;
}
