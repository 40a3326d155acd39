"""The show's two palettes, in 6-bit DAC levels (0..63) as the VGA holds them.

The main palette (stored in IMG_18 and every picture drawn in it) and the helpers that
turn 6-bit levels into the 8-bit components a PCX palette trailer carries.
"""

# Index ranges of the main palette, named by what draws with them.
GREY = range(0, 31)          # entry i is level 2i
WHITE = 31
LETTERING = 32               # title-card and caption lettering, set by the show at run time
TEAL = range(33, 48)         # text card: list of names
FIRE = range(48, 64)         # star burst (48..62), group logo (55..63)
MARBLE = range(64, 99)       # framed backgrounds: the stone
ICE = range(99, 112)         # outlined logo fill
STEEL = range(112, 117)      # spare blue-greys
ORCHID = range(117, 128)     # show-title logo fill
COPPER = range(128, 192)     # text card: four copper bars of 16 (blue, violet, red, green)
GOLD = range(192, 224)       # framed backgrounds: the frame
SKY = range(224, 248)        # text card: heading
GLINT = range(248, 251)      # framed backgrounds: the brightest highlights
TRANSPARENT = 255


def ramp(stops, n):
    """n colours through the (position, (r, g, b)) stops, positions 0..1, levels 0..63."""
    out = []
    for k in range(n):
        t = k / (n - 1) if n > 1 else 0.0
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if p0 <= t <= p1:
                u = 0.0 if p1 == p0 else (t - p0) / (p1 - p0)
                out.append(tuple(int(round(a + (b - a) * u)) for a, b in zip(c0, c1)))
                break
    return out


def _main():
    pal = [(0, 0, 0)] * 256
    for i in GREY:
        pal[i] = (2 * i,) * 3
    pal[WHITE] = (63, 63, 63)
    pal[LETTERING] = (63, 63, 63)
    for i, c in zip(TEAL, ramp([(0, (0, 6, 8)), (0.6, (10, 40, 44)), (1, (48, 63, 63))], len(TEAL))):
        pal[i] = c
    for i, c in zip(FIRE, ramp([(0, (14, 0, 0)), (0.35, (44, 6, 0)), (0.6, (63, 30, 0)),
                               (0.85, (63, 54, 12)), (1, (63, 63, 52))], len(FIRE))):
        pal[i] = c
    for i, c in zip(MARBLE, ramp([(0, (3, 2, 7)), (0.5, (18, 14, 30)), (0.85, (36, 32, 48)),
                                 (1, (50, 47, 58))], len(MARBLE))):
        pal[i] = c
    for i, c in zip(ICE, ramp([(0, (0, 4, 18)), (0.45, (6, 22, 46)), (0.8, (30, 50, 63)),
                              (1, (56, 63, 63))], len(ICE))):
        pal[i] = c
    for i, c in zip(STEEL, ramp([(0, (8, 10, 14)), (1, (40, 44, 50))], len(STEEL))):
        pal[i] = c
    for i, c in zip(ORCHID, ramp([(0, (12, 0, 18)), (0.4, (40, 4, 42)), (0.75, (63, 28, 52)),
                                 (1, (63, 56, 63))], len(ORCHID))):
        pal[i] = c
    bars = [
        [(0, (0, 0, 6)), (0.5, (4, 10, 40)), (1, (36, 48, 63))],
        [(0, (4, 0, 8)), (0.5, (26, 6, 40)), (1, (58, 40, 63))],
        [(0, (8, 0, 0)), (0.5, (44, 8, 4)), (1, (63, 48, 36))],
        [(0, (0, 6, 0)), (0.5, (6, 34, 8)), (1, (44, 63, 40))],
    ]
    for b, stops in enumerate(bars):
        for k, c in enumerate(ramp(stops, 16)):
            pal[COPPER.start + 16 * b + k] = c
    for i, c in zip(GOLD, ramp([(0, (6, 3, 0)), (0.4, (30, 18, 4)), (0.75, (54, 42, 16)),
                               (1, (63, 60, 44))], len(GOLD))):
        pal[i] = c
    for i, c in zip(SKY, ramp([(0, (63, 63, 63)), (0.3, (30, 54, 63)), (0.55, (8, 20, 50)),
                              (0.6, (40, 14, 4)), (0.8, (63, 44, 10)), (1, (63, 63, 40))], len(SKY))):
        pal[i] = c
    pal[248], pal[249], pal[250] = (58, 56, 63), (62, 62, 63), (63, 63, 56)
    pal[TRANSPARENT] = (63, 0, 63)
    return pal


MAIN = _main()


def to8(level):
    """6-bit level to the 8-bit component stored in a PCX trailer; shifting right by 2 gives it back."""
    return (level * 255 + 31) // 63


def trailer_bytes(pal6):
    """768 bytes of a PCX palette trailer (without the 0Ch marker)."""
    assert len(pal6) == 256
    return bytes(to8(c) for rgb in pal6 for c in rgb)
