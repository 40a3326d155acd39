// vartelio: the picture show, in a window, with its music.
#include "show/show.h"

int main() { return show::mainSequence(); }
