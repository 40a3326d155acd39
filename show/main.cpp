// vartelio: the picture show, in a window, with its music. `--gentle` softens and thins its
// flashes; `--no-warning` leaves out the flash notice before the show.
#include "show/show.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

// The end goes through exit rather than a return: the browser build keeps its runtime alive after
// main returns and hears of the program's end, and its code, only from exit.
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
            std::exit(2);
        }
    }
    std::exit(show::mainSequence(options));
}
