// vartelio: the picture show, in a window, with its music. The options come first; then the
// folders (the current one, or the installed module and the configuration folder); then the show.
#include "platform/window.h"
#include "show/folders.h"
#include "show/options.h"
#include "show/player.h"
#include "show/show.h"
#include "show/volume_file.h"

#include <cstdio>
#include <cstdlib>

// Every end goes through exit rather than a return: the browser build keeps its runtime alive
// after main returns and hears of the program's end, and its code, only from exit.
int main(int argc, char** argv) {
    const show::CommandLine line = show::parseCommandLine(argc, argv);
    if (!line.run) {
        std::fputs(line.out.c_str(), stdout);
        std::fputs(line.err.c_str(), stderr);
        std::exit(line.exitCode);
    }
    bool ok = true;
    const show::Folders folders = show::chooseFolders(show::folderSources(), ok);
    std::string failure = ok ? std::string() : "vartelio: neither XDG_CONFIG_HOME nor HOME names a folder for MIDAS.CFG";
    if (ok && !folders.configFolder.empty()) failure = show::enterConfigFolder(folders.configFolder);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::exit(show::ExitNoConfigFolder);
    }
    platform::setWindowStart({line.options.fullscreen});
    show::StartOptions start;
    start.moduleName = folders.module.c_str();
    start.setupAgain = line.options.setupAgain;
    start.gentle = line.options.gentle;
    start.notice = !line.options.noWarning;
    // The player around the show, its volume kept beside MIDAS.CFG in the folder entered above.
    const show::KeptVolume kept = show::readVolume();
    show::PlayerOptions player;
    player.originalKeys = line.options.originalKeys;
    if (!line.options.start.empty()) player.start = show::parseWhen(line.options.start);
    player.volume = kept.level;
    player.muted = kept.muted;
    player.keepVolume = [](int level, bool muted) { show::writeVolume({level, muted}); };
    start.player = &player;
    std::exit(show::mainSequence(start));
}
