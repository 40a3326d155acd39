// vartelio: the picture show, in a window, with its music.
#include "show/show.h"

#include <cstdlib>

// The end goes through exit rather than a return: the browser build keeps its runtime alive after
// main returns and hears of the program's end, and its code, only from exit.
int main() { std::exit(show::mainSequence()); }
