// vartelio: the picture show, in a window, with its music. `--gentle` softens and thins its
// flashes; `--no-warning` leaves out the flash notice before the show.
#include "show/show.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    show::StartOptions options;
    options.notice = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--gentle") {
            options.gentle = true;
        } else if (argument == "--no-warning") {
            options.notice = false;
        } else {
            std::fprintf(stderr, "vartelio: unknown option %s (the options are --gentle and --no-warning)\n", argv[i]);
            return 2;
        }
    }
    show::mainSequence(options);
}
