// The score of "vartelio.s3m" and its arranger. A pattern is 64 rows: four bars of four beats,
// four rows a beat. Each part is one line of symbols, one a row ("|" between bars); a line of a
// single bar repeats for all four. Harmony is a chord a bar, and bass, stabs and arpeggios are
// written as degrees of the bar's chord, so the same figure follows any progression.
#include "score.h"

#include "instruments.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace soundtrack {
namespace {

constexpr int RowsPerBar = 16;
constexpr int BarsPerPattern = 4;

// Speed and the two tempos of the song: a slower intro under the title cards, so that their
// six-frame fades come close to full brightness, and the main pace from the drop on.
constexpr std::uint8_t Speed = 6;
constexpr std::uint8_t IntroTempo = 100;  // 150 ms a row
constexpr std::uint8_t MainTempo = 125;   // 120 ms a row

// ---- channels and mix levels ----

enum Channel : int { KickCh, SnareCh, HatCh, BassCh, PadCh, StabCh, LeadCh, FxCh };

// Stereo placement, 0 left .. 15 right, in channel order.
constexpr std::array<std::uint8_t, Channels> Pans = {7, 8, 10, 7, 4, 11, 6, 9};

constexpr std::uint8_t BassVolume = 34;
constexpr std::uint8_t StabVolume = 48;
constexpr std::uint8_t SoftStabVolume = 24;
constexpr std::uint8_t ArpVolume = 20;
constexpr std::uint8_t LeadVolume = 28;

// What a symbol in a drum or effects line plays. A digit plays the line's first sound at
// seven times the digit, for crescendos.
struct DrumSymbol {
    char symbol;
    Instrument instrument;
    std::uint8_t volume;
};

constexpr DrumSymbol KickSymbols[] = {{'K', Kick, 60}, {'k', Kick, 38}};
constexpr DrumSymbol SnareSymbols[] = {{'S', Snare, 54}, {'s', Snare, 18}};
constexpr DrumSymbol HatSymbols[] = {{'x', ClosedHat, 18}, {'X', ClosedHat, 28}, {'o', OpenHat, 22}, {'O', OpenHat, 32}};
constexpr DrumSymbol FxSymbols[] = {{'C', Crash, 40}, {'c', Crash, 24}, {'R', Riser, 34}};

// The song is in A minor; E major (with its G sharp) is the dominant's colour.
constexpr std::array<int, 7> KeyOfAMinor = {9, 11, 0, 2, 4, 5, 7};

bool inKey(int pitchClass) {
    for (const int pc : KeyOfAMinor) {
        if (pc == pitchClass % 12) return true;
    }
    return false;
}

// Degrees of a chord in bass and arpeggio lines, as semitones above the chord's root: '1' the
// root, '3' the chord's third, '5' the fifth, '7' the seventh that lies in the key (G over A,
// E over F), '8' the octave and '0' the third an octave up.
std::optional<int> degree(char symbol, int root, bool minor) {
    const int third = minor ? 3 : 4;
    switch (symbol) {
        case '1': return 0;
        case '3': return third;
        case '5': return 7;
        case '7': return inKey(root + 10) ? 10 : 11;
        case '8': return 12;
        case '0': return 12 + third;
        default: return std::nullopt;
    }
}

// ---- the score ----

struct TempoMark {
    int row;
    std::uint8_t bpm;
};

// One pattern of the song. Empty lines are silent parts.
struct PatternScore {
    const char* scene;  // what the show does meanwhile
    std::array<const char*, BarsPerPattern> chords;
    const char* kick = "";
    const char* snare = "";
    const char* hats = "";
    const char* fx = "";      // crash, riser
    const char* bass = "";    // degrees; '-' holds, '.' stops the note
    const char* pad = "";     // 'P' chord at padVolume, digit d at 6d; '<' '>' swell; '^' stops
    const char* stabs = "";   // 'X' or 'x' (soft) chord stab
    const char* arp = "";     // plucked degrees, an octave above the pad
    const char* lead = "";    // melody: note:rows tokens, "-:rows" a rest, a trailing '>' fades
    std::uint8_t padVolume = 20;
    TempoMark tempo[6] = {};
};

// Drum lines. Every row the show flashes on carries a bright hit, most often two of a crash, a
// snare and a stab, and what lies between the flashes stays below it: open hats ring for a beat,
// so none lands just before a flash row, where its tail would blunt the hit, and rolls and fills
// stop a row or two short of the hit they lead to.
constexpr const char* FourOnTheFloor = "K...K...K...K...";
constexpr const char* Backbeat = "....S.......S...";
constexpr const char* HouseHats = "x.o.x.o.x.o.x.oX";
// The first bar of positions 5 to 9 flashes on its two snares: a soft crash and a stab join each,
// and the open hats come after them.
constexpr const char* AccentHats = "x...x.o.x...x.o.|x.o.x.o.x.o.x.oX|x.o.x.o.x.o.x.oX|x.o.x.o.x.o.x.oX";
constexpr const char* AccentCrash = "....c.......c...|";
constexpr const char* AccentStabs = "....X.......X...|";
// The end of the phrases in positions 6 and 9: the band stops on three hits.
constexpr const char* StopKick = "K...K...K...K...|K...K...K...K...|K...K...K...K...|K.......K.......";
constexpr const char* StopSnare = "....S.......S...|....S.......S...|....S.......S...|............S...";
constexpr const char* StopHats = "x...x.o.x...x.o.|x.o.x.o.x.o.x.oX|x.o.x.o.x.o.x...|";
constexpr const char* StopCrash = "....c.......c...|................|................|C...............";
constexpr const char* StopBass = "1.18.1.81.18.5.7|1.18.1.81.18.5.7|1.18.1.81.18.5.7|1.......1...1...";
constexpr const char* AccentStopStabs = "....X.......X...|................|................|X.......X...X...";
// Broken beat of the portrait pairs; the second and fourth bars land on the pair's exit, the
// fourth with a lighter second beat before it.
constexpr const char* BrokenKick = "K.....K...K.....|K.....K.K.......|K.....K...K.....|K.....K.K...K...";
constexpr const char* PairSnare = "....S.......S...|....S.......S...|....S.......S...|....s.......S...";
constexpr const char* BrokenHats = "x.xXx.xox.xXx.xO|x.xXx.x.x.xXx.x.|x.xXx.xox.xXx.xo|x.xXx.x.x.x.x.x.";
constexpr const char* HalfBarKick = "K.......K.......";
// The colour portraits change, and the screen flashes, on beats one and three: a cymbal and a stab
// open each bar and the snare moves to beat three (half time).
constexpr const char* HalfTimeSnare = "........S.......";
constexpr const char* HalfTimeHats = "x.o.x.x.x.o.x.x.";
constexpr const char* BarCrashes = "C...............|c...............|c...............|c...............";
constexpr const char* BarStabs = "X...............";

// Bass and harmony figures.
constexpr const char* RollingBass = "1.18.1.81.18.5.7";
constexpr const char* BrokenBass = "1..1..1.8..8.5..";
constexpr const char* PulseBass = "1.1.1.1.1.1.1.1.";
constexpr const char* ChordABar = "P---------------";
constexpr const char* ArpUp = "1.3.5.8.1.3.5.8.";
constexpr const char* ArpRun = "1358853113588531";

// Melodies over Am F C G, and over F G Em Am / F G E E.
constexpr const char* HookA = "E5:2 A5:4 C6:2 E6:4 D6:2 C6:2 | C6:4 A5:2 F5:2 A5:4 C6:2 D6:2 |"
                              "E6:6 D6:2 C6:2 G5:2 E5:4 | D5:2 G5:4 B5:2 D6:6 -:2";
constexpr const char* HookB = "E5:2 A5:4 C6:2 E6:4 G6:2 E6:2 | F6:6 E6:2 C6:4 A5:4 |"
                              "G5:4 C6:2 E6:2 G6:4 E6:4 | D6:8 B5:4 G5:4";
// The hook as the band stops: the melody breathes before the first stop hit and the next part.
constexpr const char* HookBStop = "E5:2 A5:4 C6:2 E6:4 G6:2 E6:2 | F6:6 E6:2 C6:4 A5:4 |"
                                  "G5:4 C6:2 E6:2 G6:4 E6:3 -:1 | G5:2 -:6 B5:2 -:2 D6:3 -:1";
constexpr const char* RiseA = "A5:4 C6:4 F6:4 E6:2 C6:2 | D6:4 B5:4 G5:4 B5:2 D6:2 |"
                              "E6:6 G6:2 E6:4 B5:4 | C6:4 A5:4 E5:4 A5:4";
constexpr const char* RiseB = "A5:4 C6:4 F6:4 A6:2 G6:2 | G6:4 F6:2 D6:2 B5:4 D6:4 |"
                              "E6:6 G#6:2 B6:4 G#6:4 | E6:8 D6:4 B5:4";

constexpr std::array<const char*, 4> Home = {"Am", "F", "C", "G"};
constexpr std::array<const char*, 4> Lift = {"F", "G", "Em", "Am"};
constexpr std::array<const char*, 4> Turn = {"F", "G", "E", "E"};
constexpr std::array<const char*, 4> Minor4 = {"Dm", "Am", "F", "E"};

// The song, position by position, beside the show's scenes.
const PatternScore Song[SongLength] = {
    {.scene = "first title card fades in and out",
     .chords = {"Am", "Am", "F", "F"},
     .pad = "3...<...<...<...|<...<...<.......|6..>...>...>...>|...>...>...>...>",
     .arp = "................|..1...5...8...5.|..1...5...8...3.|..8...5...3...1.",
     .tempo = {{0, IntroTempo}}},
    {.scene = "second title card",
     .chords = {"C", "C", "G", "G"},
     .kick = "K",
     .fx = "C",
     .bass = "1---------------|----------------|1---------------|----------......",
     .pad = "7...............|................|6..>...>...>...>|...>...>...>...>",
     .arp = ArpUp},
    {.scene = "third title card",
     .chords = {"Am", "Am", "F", "G"},
     .kick = "K",
     .hats = "................|..x...x...x...x.|..x...x...x...x.|..x...x...x.x.x.",
     .fx = "C",
     .bass = "1-------5-------|1-------5-------|1-------5-------|1-------5-------",
     .pad = "7...............|................|7...............|7..>...>...>...>",
     .arp = ArpUp},
    {.scene = "fourth title card, the caption from row 48, black from row 60",
     .chords = {"Dm", "F", "G", "E"},
     .kick = "K...............|................|K.......K.......|K...........K...",
     .snare = "................|................|2.2.3.3.4.4.555.|............S9..",
     .hats = "..x...x...x...x.|..x...x...x...x.|x.x.x.x.x.x.x...|",
     .fx = "C...............|................|R...............|C...............",
     .bass = "1---------------|1---------------|1-------1-------|1-----------1...",
     .pad = "P...............|P...............|P...............|P...........^...",
     .stabs = "................|................|................|X...........X...",
     .arp = "1.3.5.8.1.3.5.8.|1.3.5.8.1.3.5.8.|",
     .padVolume = 30},
    {.scene = "portraits cycle: the beat drops",
     .chords = Home,
     .kick = FourOnTheFloor,
     .snare = Backbeat,
     .hats = HouseHats,
     .fx = "C",
     .bass = RollingBass,
     .pad = ChordABar,
     .stabs = "X",
     .tempo = {{0, MainTempo}}},
    {.scene = "portraits, flashes on the first two snares",
     .chords = Home,
     .kick = FourOnTheFloor,
     .snare = Backbeat,
     .hats = AccentHats,
     .fx = AccentCrash,
     .bass = RollingBass,
     .pad = ChordABar,
     .stabs = AccentStabs},
    {.scene = "portraits, flashes on the snares and the stop",
     .chords = Home,
     .kick = StopKick,
     .snare = StopSnare,
     .hats = StopHats,
     .fx = StopCrash,
     .bass = StopBass,
     .pad = ChordABar,
     .stabs = AccentStopStabs},
    {.scene = "portraits, a flash on the downbeat: the hook",
     .chords = Home,
     .kick = FourOnTheFloor,
     .snare = Backbeat,
     .hats = HouseHats,
     .fx = "C",
     .bass = RollingBass,
     .pad = ChordABar,
     .lead = HookA},
    {.scene = "portraits, flashes on the first two snares",
     .chords = Home,
     .kick = FourOnTheFloor,
     .snare = Backbeat,
     .hats = AccentHats,
     .fx = AccentCrash,
     .bass = RollingBass,
     .pad = ChordABar,
     .stabs = AccentStabs,
     .lead = HookB},
    {.scene = "portraits, flashes on the snares and the stop",
     .chords = Home,
     .kick = StopKick,
     .snare = StopSnare,
     .hats = StopHats,
     .fx = StopCrash,
     .bass = StopBass,
     .pad = ChordABar,
     .stabs = AccentStopStabs,
     .lead = HookBStop},
    {.scene = "portrait pairs: in at 0 and 32, out at 24 and 60",
     .chords = Minor4,
     .kick = BrokenKick,
     .snare = PairSnare,
     .hats = BrokenHats,
     .fx = "C...............|........c.......|C...............|",
     .bass = BrokenBass,
     .pad = ChordABar,
     .stabs = "................|........X.......|X...............|............X...",
     .arp = ArpRun},
    {.scene = "portrait pairs: in at 0 and 32, out at 24, 56 and 60",
     .chords = {"Dm", "Am", "F", "G"},
     .kick = BrokenKick,
     .snare = PairSnare,
     .hats = BrokenHats,
     .fx = "C...............|........c.......|C...............|",
     .bass = BrokenBass,
     .pad = ChordABar,
     .stabs = "................|........X.......|X...............|........X...X...",
     .arp = ArpRun},
    {.scene = "portrait pairs: in at 0 and 32, out at 24 and 60",
     .chords = Minor4,
     .kick = BrokenKick,
     .snare = PairSnare,
     .hats = BrokenHats,
     .fx = "C...............|........c.......|C...............|",
     .bass = BrokenBass,
     .pad = ChordABar,
     .stabs = "................|........X.......|X...............|............X...",
     .arp = ArpRun},
    {.scene = "the last pair, then portraits with emblems from row 48",
     .chords = Minor4,
     .kick = "K.....K...K.....|K.....K.K.......|K...K...K...K...|K...K...K...K...",
     .snare = "....S.......S...|....S.......S...|....S.......S...|....S.......S.s.",
     .hats = "x.xXx.xox.xXx.xO|x.xXx.x.x.xXx.xO|xxxXxxxXxxxXxxxX|xxxXxxxXxxxXxxxX",
     .fx = "C...............|........c.......|",
     .bass = "1..1..1.8..8.5..|1..1..1.8..8.5..|1.1.1.1.1.1.1.1.|1.1.1.1.1.1.1.1.",
     .pad = ChordABar,
     .stabs = "................|........X.......|",
     .arp = ArpRun},
    {.scene = "emblems build up; the colour portraits from row 32",
     .chords = {"Dm", "E", "F", "G"},
     .kick = "K...K...K...K...|K...K...K.K.KKKK|K...............|",
     .snare = "2.2.2.2.3.3.3.3.|444455556666777.|",
     .hats = "xxxxxxxxxxxxxxxx|xxxxxxxxxxxxxxxx|",
     .fx = "..............R.|................|C...............|",
     .bass = "1.1.1.1.1.1.1.1.|1.1.1.1.1.1.1.1.|1---------------|1---------------",
     .pad = "P...............|P...............|P...............|P...............",
     .stabs = "................|................|X...............|",
     .arp = "................|................|1.3.5.8.1.3.5.8.|1.3.5.8.1.3.5.8.",
     .lead = "-:16 | -:16 | C6:12 A5:4 | B5:12 G5:4",
     .padVolume = 26},
    {.scene = "the text card",
     .chords = Home,
     .kick = "K",
     .snare = "................|................|................|....1.2.3.4.5...",
     .fx = "C",
     .bass = "1-------------..|1-------------..|1-------------..|1-------------..",
     .pad = ChordABar,
     .arp = ArpUp,
     .lead = "E6:12 D6:4 | C6:12 A5:4 | G5:8 C6:8 | B5:12 -:4",
     .padVolume = 28},
    {.scene = "the caption card, a flash every eighth row",
     .chords = Home,
     .kick = HalfBarKick,
     .hats = "..x...x...x...x.|..x...x...x...x.|..x...x...x...x.|xxxxxxxxxxxxxxxx",
     .fx = "C...............|................|..............R.|",
     .bass = PulseBass,
     .pad = ChordABar,
     .stabs = "X.......X.......",
     .arp = ArpRun,
     .padVolume = 24},
    {.scene = "the caption card, the break",
     .chords = {"Dm", "F", "G", "E"},
     .kick = "K.......K.......|K.......K.......|K.......K.......|K.......K.......",
     .snare = "........S.......|........S.......|........S.......|............S.7.",
     .hats = "x.o.x.x.x.o.x.x.|x.o.x.x.x.o.x.x.|x.o.x.x.x.o.x.x.|",
     .fx = "C",
     .bass = "1.18.1.81.18.5.7|1.18.1.81.18.5.7|1.18.1.81.18.5.7|1.1...1.1...1...",
     .pad = "P---------------|P---------------|P---------------|^",
     .stabs = "X.......X.......|X.......X.......|X.......X.......|X.X...X.X...X...",
     .arp = "1358853113588531|1358853113588531|1358853113588531|"},
    {.scene = "the colour portraits alternate: the hook returns",
     .chords = Home,
     .kick = FourOnTheFloor,
     .snare = HalfTimeSnare,
     .hats = HalfTimeHats,
     .fx = BarCrashes,
     .bass = RollingBass,
     .pad = ChordABar,
     .stabs = BarStabs,
     .lead = HookA},
    {.scene = "the colour portraits alternate",
     .chords = Home,
     .kick = FourOnTheFloor,
     .snare = HalfTimeSnare,
     .hats = HalfTimeHats,
     .fx = BarCrashes,
     .bass = RollingBass,
     .pad = ChordABar,
     .stabs = BarStabs,
     .lead = HookB},
    {.scene = "the colour portraits alternate: the melody rises",
     .chords = Lift,
     .kick = FourOnTheFloor,
     .snare = HalfTimeSnare,
     .hats = HalfTimeHats,
     .fx = BarCrashes,
     .bass = RollingBass,
     .pad = ChordABar,
     .stabs = BarStabs,
     .lead = RiseA},
    {.scene = "the colour portraits alternate",
     .chords = Turn,
     .kick = FourOnTheFloor,
     .snare = "........S.......|........S.......|........S.......|........S...3.4.",
     .hats = HalfTimeHats,
     .fx = BarCrashes,
     .bass = RollingBass,
     .pad = ChordABar,
     .stabs = BarStabs,
     .lead = RiseB},
    {.scene = "the colour portraits alternate: the hook over arpeggios",
     .chords = Home,
     .kick = FourOnTheFloor,
     .snare = HalfTimeSnare,
     .hats = HalfTimeHats,
     .fx = BarCrashes,
     .bass = RollingBass,
     .pad = ChordABar,
     .stabs = BarStabs,
     .arp = ArpRun,
     .lead = HookA},
    {.scene = "the colour portraits alternate",
     .chords = Home,
     .kick = FourOnTheFloor,
     .snare = HalfTimeSnare,
     .hats = HalfTimeHats,
     .fx = BarCrashes,
     .bass = RollingBass,
     .pad = ChordABar,
     .stabs = BarStabs,
     .arp = ArpRun,
     .lead = HookB},
    {.scene = "the portrait pair swaps sides",
     .chords = Lift,
     .kick = FourOnTheFloor,
     .snare = HalfTimeSnare,
     .hats = HalfTimeHats,
     .fx = BarCrashes,
     .bass = RollingBass,
     .pad = ChordABar,
     .stabs = BarStabs,
     .arp = ArpRun,
     .lead = RiseA},
    {.scene = "the portrait pair swaps sides",
     .chords = Turn,
     .kick = FourOnTheFloor,
     .snare = "........S.......|........S.......|........S.......|........S...3.4.",
     .hats = HalfTimeHats,
     .fx = BarCrashes,
     .bass = RollingBass,
     .pad = ChordABar,
     .stabs = BarStabs,
     .arp = ArpRun,
     .lead = RiseB},
    {.scene = "the closing caption fades to black",
     .chords = {"Am", "Am", "Am", "Am"},
     .kick = "K",
     .fx = "C",
     .bass = "1---------------|----------------|.",
     .pad = "P...........>...|....>.......>...|....>.......>...|....>.......>...",
     .stabs = "X",
     .arp = "........8...5...|3...1.......8...|....5.......3...|1...............",
     .lead = "A5:40> -:24",
     .padVolume = 34,
     .tempo = {{32, 118}, {40, 110}, {48, 100}, {56, 90}}},
};

// ---- reading the score ----

struct Chord {
    int root;  // pitch class, C = 0
    bool minor;
};

std::optional<int> pitchClass(std::string_view name, std::size_t& used) {
    constexpr std::string_view Letters = "C D EF G A B";
    const auto at = Letters.find(name.empty() ? ' ' : name[0]);
    if (name.empty() || name[0] == ' ' || at == std::string_view::npos) return std::nullopt;
    int pc = static_cast<int>(at);
    used = 1;
    if (name.size() > 1 && (name[1] == '#' || name[1] == 'b')) {
        pc += name[1] == '#' ? 1 : -1;
        used = 2;
    }
    return (pc + 12) % 12;
}

std::optional<Chord> parseChord(std::string_view name) {
    std::size_t used = 0;
    const auto pc = pitchClass(name, used);
    if (!pc) return std::nullopt;
    const auto rest = name.substr(used);
    if (rest != "" && rest != "m") return std::nullopt;
    return Chord{*pc, rest == "m"};
}

// Absolute semitone (octave * 12 + pitch class) to an S3M note byte.
std::uint8_t noteByte(int semitone) { return s3m::note(semitone / 12, semitone % 12); }

// Registers: each part's root falls in the octave that suits it.
int padRoot(const Chord& c) { return (c.root >= 5 ? 3 : 4) * 12 + c.root; }   // F-3 .. E-4
int bassRoot(const Chord& c) { return (c.root >= 4 ? 2 : 3) * 12 + c.root; }  // E-2 .. D#3

// A part line expanded to 64 symbols; a one-bar line without bar marks repeats four times.
std::optional<std::string> expandLine(std::string_view line) {
    std::string rows;
    bool barMarks = false;
    for (const char c : line) {
        if (c == '|') barMarks = true;
        if (c != '|' && c != ' ') rows.push_back(c);
    }
    if (!barMarks && rows.size() == RowsPerBar) rows = rows + rows + rows + rows;
    if (rows.size() > s3m::RowsPerPattern) return std::nullopt;
    rows.resize(s3m::RowsPerPattern, '.');
    return rows;
}

struct Arranger {
    s3m::Pattern& pattern;
    std::array<Chord, BarsPerPattern> chords;
    std::string& error;
    int position;

    const Chord& chordAt(int row) const { return chords[static_cast<std::size_t>(row / RowsPerBar)]; }
    s3m::Cell& cell(int row, Channel ch) { return pattern.at(row, ch); }

    // Volume slide for the row: 0x10 up, 0x01 down, one step each tick after the first.
    void slide(int row, Channel ch, std::uint8_t info) {
        cell(row, ch).command = s3m::command('D');
        cell(row, ch).info = info;
    }

    bool fail(const std::string& what) {
        error = "position " + std::to_string(position) + " (" + Song[position].scene + "): " + what;
        return false;
    }

    bool drums(const char* line, Channel ch, const DrumSymbol* symbols, std::size_t count) {
        const auto rows = expandLine(line);
        if (!rows) return fail(std::string("line too long: ") + line);
        for (int r = 0; r < s3m::RowsPerPattern; ++r) {
            const char c = (*rows)[static_cast<std::size_t>(r)];
            if (c == '.') continue;
            if (c >= '1' && c <= '9') {
                cell(r, ch) = {s3m::note(4, 0), symbols[0].instrument, static_cast<std::uint8_t>(7 * (c - '0'))};
                continue;
            }
            const DrumSymbol* hit = nullptr;
            for (std::size_t i = 0; i < count; ++i) {
                if (symbols[i].symbol == c) hit = &symbols[i];
            }
            if (!hit) return fail(std::string("unknown drum symbol '") + c + "'");
            cell(r, ch) = {s3m::note(4, 0), hit->instrument, hit->volume};
        }
        return true;
    }

    // Bass line: degrees start notes, '-' lets them ring, '.' stops the note once.
    bool bass(const char* line) {
        const auto rows = expandLine(line);
        if (!rows) return fail(std::string("bass line too long: ") + line);
        bool sounding = false;
        for (int r = 0; r < s3m::RowsPerPattern; ++r) {
            const char c = (*rows)[static_cast<std::size_t>(r)];
            if (c == '-') continue;
            if (c == '.') {
                if (sounding) cell(r, BassCh) = {s3m::NoteOff};
                sounding = false;
                continue;
            }
            const auto d = degree(c, chordAt(r).root, chordAt(r).minor);
            if (!d) return fail(std::string("unknown bass degree '") + c + "'");
            cell(r, BassCh) = {noteByte(bassRoot(chordAt(r)) + *d), Bass, BassVolume};
            sounding = true;
        }
        return true;
    }

    bool pad(const char* line, std::uint8_t volume) {
        const auto rows = expandLine(line);
        if (!rows) return fail(std::string("pad line too long: ") + line);
        for (int r = 0; r < s3m::RowsPerPattern; ++r) {
            const char c = (*rows)[static_cast<std::size_t>(r)];
            const Chord& chord = chordAt(r);
            const s3m::Cell play = {noteByte(padRoot(chord)), static_cast<std::uint8_t>(chord.minor ? PadMinor : PadMajor),
                                    volume};
            switch (c) {
                case '.': case '-': break;
                case 'P': cell(r, PadCh) = play; break;
                case '<': slide(r, PadCh, 0x10); break;
                case '>': slide(r, PadCh, 0x01); break;
                case '^': cell(r, PadCh) = {s3m::NoteOff}; break;
                default:
                    if (c < '1' || c > '9') return fail(std::string("unknown pad symbol '") + c + "'");
                    cell(r, PadCh) = play;
                    cell(r, PadCh).volume = static_cast<std::uint8_t>(6 * (c - '0'));
            }
        }
        return true;
    }

    bool stabs(const char* line) {
        const auto rows = expandLine(line);
        if (!rows) return fail(std::string("stab line too long: ") + line);
        for (int r = 0; r < s3m::RowsPerPattern; ++r) {
            const char c = (*rows)[static_cast<std::size_t>(r)];
            if (c == '.') continue;
            if (c != 'X' && c != 'x') return fail(std::string("unknown stab symbol '") + c + "'");
            const Chord& chord = chordAt(r);
            cell(r, StabCh) = {noteByte(padRoot(chord)), static_cast<std::uint8_t>(chord.minor ? StabMinor : StabMajor),
                               c == 'X' ? StabVolume : SoftStabVolume};
        }
        return true;
    }

    // The arpeggio shares the stab channel and leaves each stab three rows to ring.
    bool arp(const char* line) {
        const auto rows = expandLine(line);
        if (!rows) return fail(std::string("arpeggio line too long: ") + line);
        int lastStab = -100;
        for (int r = 0; r < s3m::RowsPerPattern; ++r) {
            if (cell(r, StabCh).note != s3m::NoNote) lastStab = r;
            const char c = (*rows)[static_cast<std::size_t>(r)];
            if (c == '.' || r - lastStab <= 3) continue;
            const auto d = degree(c, chordAt(r).root, chordAt(r).minor);
            if (!d) return fail(std::string("unknown arpeggio degree '") + c + "'");
            cell(r, StabCh) = {noteByte(padRoot(chordAt(r)) + 12 + *d), Pluck, ArpVolume};
        }
        return true;
    }

    // Melody tokens "G#5:4" (note, octave, rows) or "-:4" (rest); a trailing '>' fades the note.
    bool lead(std::string_view melody) {
        int row = 0;
        std::size_t at = 0;
        while (at < melody.size()) {
            while (at < melody.size() && (melody[at] == ' ' || melody[at] == '|')) ++at;
            if (at == melody.size()) break;
            const std::size_t end = melody.find_first_of(" |", at);
            const std::string_view token = melody.substr(at, end == std::string_view::npos ? end : end - at);
            at = end == std::string_view::npos ? melody.size() : end;

            const std::size_t colon = token.find(':');
            if (colon == std::string_view::npos) return fail("melody token without length: " + std::string(token));
            const std::string_view pitch = token.substr(0, colon);
            std::string_view length = token.substr(colon + 1);
            const bool fade = !length.empty() && length.back() == '>';
            if (fade) length.remove_suffix(1);
            int rows = 0;
            for (const char c : length) rows = c >= '0' && c <= '9' ? rows * 10 + (c - '0') : -1000;
            if (rows <= 0 || row + rows > s3m::RowsPerPattern) return fail("bad melody length: " + std::string(token));

            if (pitch == "-") {
                cell(row, LeadCh) = {s3m::NoteOff};  // the note may ring on from the last pattern
            } else {
                std::size_t used = 0;
                const auto pc = pitchClass(pitch, used);
                if (!pc || used + 1 != pitch.size() || pitch[used] < '1' || pitch[used] > '7') {
                    return fail("bad melody note: " + std::string(token));
                }
                cell(row, LeadCh) = {noteByte((pitch[used] - '0') * 12 + *pc), Lead, LeadVolume};
                if (fade) {
                    // Enough one-step slides (five volume steps a row) to reach silence, spread
                    // over the whole note.
                    const int slides = (LeadVolume + Speed - 2) / (Speed - 1);
                    for (int i = 0; i < slides && rows > 1; ++i) slide(row + 1 + i * (rows - 1) / slides, LeadCh, 0x01);
                }
            }
            row += rows;
        }
        return true;
    }

    void tempo(const TempoMark (&marks)[6]) {
        for (const TempoMark& m : marks) {
            if (m.bpm == 0) continue;
            cell(m.row, KickCh).command = s3m::command('T');
            cell(m.row, KickCh).info = m.bpm;
        }
    }

    // A looped instrument rings on into the next pattern unless stopped; a part that is silent
    // in this pattern stops it on the first row.
    void silence(const char* line, Channel ch) {
        if (*line == '\0') cell(0, ch) = {s3m::NoteOff};
    }

    bool arrange(const PatternScore& p) {
        silence(p.bass, BassCh);
        silence(p.pad, PadCh);
        silence(p.lead, LeadCh);
        return drums(p.kick, KickCh, KickSymbols, std::size(KickSymbols)) &&
               drums(p.snare, SnareCh, SnareSymbols, std::size(SnareSymbols)) &&
               drums(p.hats, HatCh, HatSymbols, std::size(HatSymbols)) &&
               drums(p.fx, FxCh, FxSymbols, std::size(FxSymbols)) && bass(p.bass) && pad(p.pad, p.padVolume) &&
               stabs(p.stabs) && arp(p.arp) && lead(p.lead) && (tempo(p.tempo), true);
    }
};

}  // namespace

std::vector<SongRow> flashRows() {
    struct Rule {
        std::vector<int> positions;
        std::vector<int> rows;
    };
    const std::vector<int> everyEighth = {0, 8, 16, 24, 32, 40, 48, 56};
    const Rule rules[] = {
        {{1, 2, 3, 4, 15, 26}, {0}},  // scene entries with a flash
        {{3}, {48}},
        {{14}, {32}},
        {{3}, {60}},                  // the caption's end
        {{5, 6, 8, 9}, {4, 12}},      // accents while the portraits cycle
        {{7}, {0}},
        {{6, 9}, {48, 56, 60}},
        {{10}, {0, 24, 32, 60}},      // portrait pairs in and out
        {{11}, {0, 24, 32, 56, 60}},
        {{12}, {0, 24, 32, 60}},
        {{13}, {0, 24}},
        {{16, 18, 19, 20, 21, 22, 23, 24, 25}, everyEighth},
        {{17}, {0, 8, 16, 24, 32, 40, 48, 50, 54, 56, 60}},  // the break
    };
    std::vector<SongRow> out;
    for (const Rule& rule : rules) {
        for (const int p : rule.positions) {
            for (const int r : rule.rows) out.push_back({p, r});
        }
    }
    std::sort(out.begin(), out.end(), [](const SongRow& a, const SongRow& b) {
        return a.position != b.position ? a.position < b.position : a.row < b.row;
    });
    return out;
}

bool isHit(const s3m::Cell& cell) {
    if (cell.note == s3m::NoNote || cell.note == s3m::NoteOff) return false;
    switch (cell.instrument) {
        case Kick: case Snare: case Crash: case StabMinor: case StabMajor: return true;
        default: return false;
    }
}

s3m::Module composeModule(std::string& error) {
    s3m::Module m;
    m.name = "vartelio";
    m.initialSpeed = Speed;
    m.initialTempo = IntroTempo;
    m.globalVolume = 64;
    m.masterVolume = 48;
    m.channels = Channels;
    m.pans.assign(Pans.begin(), Pans.end());
    m.instruments = makeInstruments();
    m.patterns.resize(SongLength);
    for (int p = 0; p < SongLength; ++p) {
        const PatternScore& score = Song[p];
        Arranger a{m.patterns[static_cast<std::size_t>(p)], {}, error, p};
        for (std::size_t b = 0; b < BarsPerPattern; ++b) {
            const auto chord = parseChord(score.chords[b]);
            if (!chord) {
                a.fail(std::string("unknown chord ") + score.chords[b]);
                return {};
            }
            a.chords[b] = *chord;
        }
        if (!a.arrange(score)) return {};
        m.orders.push_back(static_cast<std::uint8_t>(p));
    }
    for (const SongRow& f : flashRows()) {
        bool hit = false;
        for (int ch = 0; ch < Channels; ++ch) hit = hit || isHit(m.patterns[static_cast<std::size_t>(f.position)].at(f.row, ch));
        if (!hit) {
            error = "no hit under the flash at position " + std::to_string(f.position) + ", row " + std::to_string(f.row);
            return {};
        }
    }
    return m;
}

std::vector<std::uint8_t> composeSoundtrack(std::string& error) {
    const s3m::Module m = composeModule(error);
    if (!error.empty()) return {};
    return s3m::write(m);
}

}  // namespace soundtrack
