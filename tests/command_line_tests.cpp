// The command line and the folders the program works in: each option and the bad ones as a table
// (what runs, the exit code, what goes to each output), the help naming every option; then the
// choice between the current folder and the installed layout, and the configuration folder made
// where it is missing.
#include "show/folders.h"
#include "show/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Takes the words by value, since the program name has to go in front of them. The parser is
// handed argv's shape, so {"--setup"} arrives as a count of 2. No null pointer follows the last
// word as it does in main's argv, so only the count marks the end.
show::CommandLine parse(std::vector<const char*> words) {
    words.insert(words.begin(), "vartelio");
    return show::parseCommandLine(int(words.size()), words.data());
}

TEST(CommandLine, EachOptionAndTheBadOnes) {
    // run and exitCode are both needed: a normal start and an answered --help share exit code 0,
    // and only run tells them apart. Standard output is compared by its start, err in full.
    struct Case {
        std::vector<const char*> words;
        bool run;
        int exitCode;
        bool fullscreen, setupAgain;
        const char* outStart; // the start of standard output
        const char* err;
    };
    // An answered line still carries the flags read on the way: --fullscreen with --version
    // expects fullscreen true though nothing runs. A bad word gives exit code 2 and empty standard
    // output, even after --help.
    const Case cases[] = {
        {{}, true, 0, false, false, "", ""},
        {{"--fullscreen"}, true, 0, true, false, "", ""},
        {{"--setup"}, true, 0, false, true, "", ""},
        {{"--setup", "--fullscreen", "--setup"}, true, 0, true, true, "", ""},
        {{"--gentle=yes"}, false, 2, false, false, "", "vartelio: unknown option '--gentle=yes'; try 'vartelio --help'\n"},
        {{"--help"}, false, 0, false, false, "Usage: vartelio [OPTION]...\n", ""},
        {{"-h"}, false, 0, false, false, "Usage: vartelio [OPTION]...\n", ""},
        {{"--version"}, false, 0, false, false, "vartelio " VARTELIO_VERSION "\n", ""},
        // The first of --help and --version answers, once every word is known to be good.
        {{"--fullscreen", "--version", "--help"}, false, 0, true, false, "vartelio ", ""},
        {{"--help", "--bogus"}, false, 2, false, false, "", "vartelio: unknown option '--bogus'; try 'vartelio --help'\n"},
        {{"--Help"}, false, 2, false, false, "", "vartelio: unknown option '--Help'; try 'vartelio --help'\n"},
        {{"--setup=yes"}, false, 2, false, false, "", "vartelio: unknown option '--setup=yes'; try 'vartelio --help'\n"},
        {{"-x"}, false, 2, false, false, "", "vartelio: unknown option '-x'; try 'vartelio --help'\n"},
        {{"vartelio.s3m"}, false, 2, false, false, "", "vartelio: unexpected argument 'vartelio.s3m'; try 'vartelio --help'\n"},
        {{"-"}, false, 2, false, false, "", "vartelio: unexpected argument '-'; try 'vartelio --help'\n"},
        {{""}, false, 2, false, false, "", "vartelio: unexpected argument ''; try 'vartelio --help'\n"},
        // Control characters are shown, not sent to the terminal: a title set, a screen clear, a
        // C1 CSI; a backslash is doubled so the escapes cannot be forged, other UTF-8 kept.
        {{"--\x1b]2;owned\x07\x1b[2J"}, false, 2, false, false, "",
         "vartelio: unknown option '--\\x1B]2;owned\\x07\\x1B[2J'; try 'vartelio --help'\n"},
        {{"x\xc2\x9b" "2J\x7f\\x1B\xc3\xa9\xc4\x81"}, false, 2, false, false, "",
         "vartelio: unexpected argument 'x\\xC2\\x9B2J\\x7F\\\\x1B\xc3\xa9\xc4\x81'; try 'vartelio --help'\n"},
    };
    for (const Case& c : cases) {
        std::string words;
        // The brackets make an empty word visible in a failure's trace: {""} shows as " []", while
        // a row with no words shows nothing.
        for (const char* w : c.words) words += std::string(" [") + w + "]";
        SCOPED_TRACE(words);
        const show::CommandLine line = parse(c.words);
        EXPECT_EQ(line.run, c.run);
        EXPECT_EQ(line.exitCode, c.exitCode);
        EXPECT_EQ(line.options.fullscreen, c.fullscreen);
        EXPECT_EQ(line.options.setupAgain, c.setupAgain);
        // Compares only as many characters as outStart has. "vartelio " is 9 characters, enough to
        // tell the version's answer from the help's, which starts with "Usage: ".
        EXPECT_EQ(line.out.substr(0, std::string(c.outStart).size()), c.outStart);
        // An empty outStart would match whatever was printed in the check above, so this one makes
        // it mean that nothing at all was printed.
        EXPECT_EQ(line.out.empty(), std::string(c.outStart).empty());
        EXPECT_EQ(line.err, c.err);
    }
}

TEST(CommandLine, TheGentleShowAndNoWarningAreFlagsOfTheirOwn) {
    // The first row spells out std::tuple because the list's element type is deduced from it; the
    // bare braces of the later rows are then converted to that type.
    for (const auto& [words, gentle, noWarning] : {std::tuple{std::vector<const char*>{}, false, false},
                                                   {{"--gentle"}, true, false},
                                                   {{"--no-warning", "--fullscreen"}, false, true},
                                                   {{"--no-warning", "--gentle"}, true, true}}) {
        const show::CommandLine line = parse(words);
        EXPECT_TRUE(line.run);
        EXPECT_EQ(line.options.gentle, gentle);
        EXPECT_EQ(line.options.noWarning, noWarning);
    }
}

TEST(CommandLine, TheHelpNamesEveryOptionTheKeysTheWindowAndWhereTheFilesAre) {
    const std::string help = parse({"--help"}).out;
    // Each word may stand anywhere in the text, so the help can be reordered or laid out anew
    // without touching this test, as long as none of these is lost.
    for (const char* word : {"--fullscreen", "--setup", "--gentle", "--no-warning", "--help", "--version", "vartelio.s3m", "$XDG_CONFIG_HOME/vartelio",
                             "~/.config/vartelio", "960x720", "4:3", "Esc", "Alt+Enter"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

// Gives each test an empty folder of its own and makes it the current one. The current folder
// belongs to the whole process, so it has to be put back for the tests that follow.
class Folders : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vartelio-folders-XXXXXX").string();
        // mkdtemp writes the name it chose over the six X's in place, which is why pattern is a
        // modifiable string and not a literal.
        folder = mkdtemp(pattern.data());
        // Must be read before the move on the next line, or TearDown would return to the folder it
        // is about to delete.
        back = fs::current_path();
        fs::current_path(folder);
    }
    void TearDown() override {
        // Leave first, delete second: a process standing in a deleted folder has no current path,
        // and the next SetUp would throw when asking for it.
        fs::current_path(back);
        fs::remove_all(folder);
    }
    fs::path folder, back;
};

TEST_F(Folders, TheCurrentFolderWithTheModuleOrTheInstalledLayout) {
    const std::string installed = "/usr/share/games/vartelio/vartelio.s3m";
    // ok gives an empty configFolder its meaning: with true no separate folder is used, as when
    // the module is here or nothing is installed; with false the installed layout was chosen but
    // neither variable yields a folder.
    struct Case {
        const char* name;
        const char* here;  // a file put in the current folder, or nullptr
        bool isInstalled;  // an installed module is found
        const char* xdg;
        const char* home;
        const char* module;
        const char* configFolder;
        bool ok;
    };
    // A module in the current folder wins over the installed one, and is named in small letters
    // even if the file is in capitals. XDG_CONFIG_HOME counts only as an absolute path: "x" and ""
    // both fall back to HOME, giving "/h/.config/vartelio".
    const Case cases[] = {
        {"the module here", "vartelio.s3m", true, "/x", "/h", "vartelio.s3m", "", true},
        {"the module here in capitals", "VARTELIO.S3M", true, "/x", "/h", "vartelio.s3m", "", true},
        // Not there: the installed layout all the same, its MIDAS.CFG kept, the module missed.
        {"the installed module gone", nullptr, true, "/x", "/h", installed.c_str(), "/x/vartelio", true},
        {"no installed layout", nullptr, false, "/x", "/h", "vartelio.s3m", "", true},
        {"installed, XDG_CONFIG_HOME", nullptr, true, "/x", "/h", installed.c_str(), "/x/vartelio", true},
        {"installed, no XDG_CONFIG_HOME", nullptr, true, nullptr, "/h", installed.c_str(), "/h/.config/vartelio", true},
        {"installed, a relative XDG_CONFIG_HOME", nullptr, true, "x", "/h", installed.c_str(), "/h/.config/vartelio", true},
        {"installed, an empty XDG_CONFIG_HOME", nullptr, true, "", "/h", installed.c_str(), "/h/.config/vartelio", true},
        {"installed, neither variable", nullptr, true, nullptr, nullptr, installed.c_str(), "", false},
        {"installed, an empty HOME", nullptr, true, nullptr, "", installed.c_str(), "", false},
        {"another file here", "MIDAS.CFG", true, "/x", "/h", installed.c_str(), "/x/vartelio", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder. Without this the module left by an earlier row would still be
        // found and hide the installed layout from the later ones.
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before chooseFolders looks. One letter is enough content, as only the file's presence
        // and name matter here.
        if (c.here) std::ofstream(folder / c.here) << "x";
        bool ok = false;
        // An empty first string stands for no installed module. The variables are passed in as
        // values, so the environment of whoever runs the tests plays no part.
        const show::Folders f = show::chooseFolders({c.isInstalled ? installed : std::string(), c.xdg, c.home}, ok);
        EXPECT_EQ(f.module, c.module);
        EXPECT_EQ(f.configFolder, c.configFolder);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST_F(Folders, TheConfigurationFolderIsMadeWhereMissingAndEntered) {
    // Two levels are missing, "config" and "vartelio" below it, so making only the last one would
    // not be enough.
    const fs::path made = folder / "config" / "vartelio";
    // An empty string means success; a failure returns the line to print.
    EXPECT_EQ(show::enterConfigFolder(made.string()), "");
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(fs::current_path(), made);
    EXPECT_EQ(show::enterConfigFolder(made.string()), ""); // there already
    // A file in the way: one line naming the folder, the current folder unchanged.
    std::ofstream(folder / "blocked") << "x";
    // "blocked" is a regular file, so no folder can be made beneath it.
    const std::string line = show::enterConfigFolder((folder / "blocked" / "vartelio").string());
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // system's own reason follows the last colon and is left unchecked.
    EXPECT_EQ(line.rfind("vartelio: cannot use the folder " + (folder / "blocked" / "vartelio").string() + " for MIDAS.CFG: ", 0), 0u) << line;
    EXPECT_EQ(fs::current_path(), made);
}

} // namespace

namespace {

TEST(CommandLine, TheStartMomentAndTheOriginalKeys) {
    struct Case {
        std::vector<const char*> words;
        bool run;
        const char* start;
        bool originalKeys;
        const char* err;
    };
    // The moment is checked while parsing but kept as typed: "1:23.5" comes back as that text, not
    // as seconds. It may follow --start as the next word or after an equals sign.
    const Case cases[] = {
        {{"--start", "83.5"}, true, "83.5", false, ""},
        {{"--start=1:23.5"}, true, "1:23.5", false, ""},
        {{"--start", "scene:4", "--original-keys"}, true, "scene:4", true, ""},
        {{"--start", "12:32"}, true, "12:32", false, ""},
        {{"--original-keys"}, true, "", true, ""},
        {{"--start"}, false, "", false, "vartelio: a moment is wanted after '--start'; try 'vartelio --help'\n"},
        {{"--start", "soon"}, false, "", false,
         "vartelio: not a moment of the show (seconds, m:ss, p:r or scene:N) 'soon'; try 'vartelio --help'\n"},
        {{"--start=scene:19"}, false, "", false,
         "vartelio: not a moment of the show (seconds, m:ss, p:r or scene:N) 'scene:19'; try 'vartelio --help'\n"},
        {{"--original-keys=yes"}, false, "", false, "vartelio: unknown option '--original-keys=yes'; try 'vartelio --help'\n"},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const char* w : c.words) words += std::string(" [") + w + "]";
        SCOPED_TRACE(words);
        const show::CommandLine line = parse(c.words);
        EXPECT_EQ(line.run, c.run);
        EXPECT_EQ(line.err, c.err);
        // For a refused line only run and the message are promised; its options are not looked at.
        if (!c.run) continue;
        EXPECT_EQ(line.options.start, c.start);
        EXPECT_EQ(line.options.originalKeys, c.originalKeys);
    }
    const std::string help = parse({"--help"}).out;
    EXPECT_NE(help.find("--start WHEN"), std::string::npos);
    EXPECT_NE(help.find("--original-keys"), std::string::npos);
}

} // namespace

#include "show/volume_file.h"

namespace {

TEST(VolumeFile, KeptBesideTheSettingsAndReadBackOrTheFullLevel) {
    // The process number in the name keeps test runs going on at the same time out of each other's
    // files.
    const fs::path dir = fs::temp_directory_path() / ("vartelio-volume-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / show::VolumeFileName).string();
    EXPECT_EQ(show::readVolume(path.c_str()).level, 100); // no file yet
    // Level 0 without muted is a case of its own: silence by level and the muted flag are kept
    // apart, and a muted volume keeps its level, as 70 does here.
    for (const show::KeptVolume volume : {show::KeptVolume{40, false}, {0, false}, {70, true}, {100, true}}) {
        // ASSERT rather than EXPECT: after a failed write the checks below would read what the
        // previous round left.
        ASSERT_TRUE(show::writeVolume(volume, path.c_str()));
        const show::KeptVolume read = show::readVolume(path.c_str());
        EXPECT_EQ(read.level, volume.level);
        EXPECT_EQ(read.muted, volume.muted);
    }
    // A bad level rejects the whole line, not just the number: "-5 muted" reads back as 100 and
    // not muted. 150 is not cut down to the limit either, but counts as unreadable like "loud".
    for (const char* text : {"", "loud\n", "150\n", "-5 muted\n"}) {
        std::ofstream(path) << text;
        SCOPED_TRACE(text);
        EXPECT_EQ(show::readVolume(path.c_str()).level, 100);
        EXPECT_FALSE(show::readVolume(path.c_str()).muted);
    }
    // Writing does not create missing folders; it reports the failure by returning false.
    EXPECT_FALSE(show::writeVolume({50, false}, (dir / "no-such-folder" / "volume.txt").string().c_str()));
    fs::remove_all(dir);
}

} // namespace

#include "platform/common/pictures_folder.h"

namespace {

TEST(PicturesFolder, TheEnvironmentThenTheDesktopsListThenHome) {
    // userDirs is the text of the desktop's list, not a path to it, so the rows need no files on
    // disk.
    struct Case {
        const char* xdg;
        const char* home;
        const char* profile;
        const char* userDirs;
        const char* folder;
    };
    // The order of choice: a non-empty xdg, then the list's XDG_PICTURES_DIR line, then Pictures
    // under home, then under profile, else an empty string. $HOME in the list is replaced by the
    // home given, so "$HOME/Bilder" becomes "/home/ann/Bilder"; with no home the last row yields
    // nothing.
    const Case cases[] = {
        {"/data/pics", "/home/ann", nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/data/pics"},
        {nullptr, "/home/ann", nullptr, "XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann/Bilder"},
        {"", "/home/ann", nullptr, "XDG_PICTURES_DIR=\"/srv/photos\"\n", "/srv/photos"},
        // The desktop's way of saying there is none, a relative path and a broken line fall to home.
        {nullptr, "/home/ann", nullptr, "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/ann/Pictures"},
        {nullptr, "/home/ann", nullptr, "XDG_PICTURES_DIR=\"Bilder\"\n", "/home/ann/Pictures"},
        {nullptr, "/home/ann", nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\n", "/home/ann/Pictures"},
        {nullptr, "/home/ann", nullptr, "", "/home/ann/Pictures"},
        {nullptr, nullptr, "C:\\users\\ann", "", "C:\\users\\ann\\Pictures"},
        {nullptr, nullptr, nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userDirs);
        EXPECT_EQ(platform::picturesFolder({c.xdg, c.home, c.profile, c.userDirs}), c.folder);
    }
}

} // namespace
