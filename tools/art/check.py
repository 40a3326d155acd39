"""Checks the written pictures against the rules the show relies on (geometry, colours, palettes,
draw positions). Works on the PCX bytes alone, decoded afresh.
"""
import numpy as np

import pcx

FULL = (0, 0, 319, 199)
PORTRAIT = (0, 0, 173, 171)
BOX = {0: (0, 0, 120, 127), 1: (0, 0, 120, 127), 7: (80, 84, 240, 115), 8: (78, 84, 241, 115),
       9: (48, 86, 271, 114), 10: (0, 0, 81, 173), 11: (0, 0, 122, 173), 12: (0, 0, 123, 173),
       13: (0, 0, 117, 173), 14: (0, 0, 115, 175), 15: (0, 0, 131, 173), 16: (0, 0, 118, 173),
       17: (0, 0, 156, 138), 19: (0, 0, 30, 28)}
for _k in (2, 3, 4, 5, 6, 18, 22, 25):
    BOX[_k] = FULL
for _k in (20, 21, 23, 24, 26, 27, 28):
    BOX[_k] = PORTRAIT


def span(a, b):
    return set(range(a, b + 1))


COLOURS = {0: span(6, 254), 1: span(0, 254), 2: span(0, 247), 3: {0, 32} | span(48, 62),
           4: span(0, 4) | {32} | span(55, 63), 5: {0, 31, 32} | span(99, 111),
           6: {0, 31, 32} | span(117, 127), 7: {32}, 8: {32}, 9: {31}, 17: span(0, 31), 18: {0},
           19: span(0, 63), 20: span(2, 31), 21: span(2, 30), 22: span(0, 250), 23: span(1, 31),
           24: span(6, 31), 25: span(0, 250), 26: span(5, 31), 27: span(0, 31), 28: span(3, 29)}
for _k in range(10, 17):
    COLOURS[_k] = {31}

PORTRAIT_AT = [(73, 14), (8, 14)]
DRAWN_AT = {0: [(0, 0), (29, 36), (171, 36), (100, 36)], 1: [(171, 36), (29, 36), (100, 36)],
            10: [(213, 13)], 11: [(190, 13)], 12: [(189, 13)], 13: [(192, 13)], 14: [(193, 13)],
            15: [(186, 13)], 16: [(195, 13)], 17: [(82, 31)], 19: [(152, 58), (152, 55), (150, 25)],
            7: [(0, 0)], 8: [(0, 0)], 9: [(0, 0)]}
for _k in (2, 3, 4, 5, 6, 18, 22, 25):
    DRAWN_AT[_k] = [(0, 0)]
for _k in (20, 21, 23, 24, 26, 27, 28):
    DRAWN_AT[_k] = PORTRAIT_AT

WINDOWS = {22: (8, 14), 25: (73, 14)}


def check_all(files):
    """files: {id: PCX bytes}. Returns a list of problems (empty when all is well)."""
    bad = []
    dec = {}
    for k in range(29):
        try:
            rows, pal = pcx.decode(files[k])
        except Exception as e:          # noqa: BLE001 - report, don't stop
            bad.append('IMG_%02d: %s' % (k, e))
            continue
        dec[k] = (np.array(rows, np.uint8), np.frombuffer(pal, np.uint8).reshape(256, 3) >> 2)
    if len(dec) != 29:
        return bad
    main = dec[18][1]
    for i in range(31):
        if tuple(main[i]) != (2 * i,) * 3:
            bad.append('main palette entry %d is not level %d grey' % (i, 2 * i))
    if tuple(main[31]) != (63, 63, 63):
        bad.append('main palette entry 31 is not white')
    if not (dec[0][1] == dec[1][1]).all() or files[0][-768:] != files[1][-768:]:
        bad.append('IMG_00 and IMG_01 palettes differ')
    if tuple(dec[0][1][0]) != (0, 0, 0):
        bad.append('portrait palette entry 0 is not black')
    for k, (px, pal) in dec.items():
        ys, xs = np.where(px != 255)
        box = (xs.min(), ys.min(), xs.max(), ys.max()) if len(xs) else None
        if box != BOX[k]:
            bad.append('IMG_%02d: box %s, wanted %s' % (k, box, BOX[k]))
        if BOX[k] == FULL and (px == 255).any():
            bad.append('IMG_%02d: full-frame picture has transparent pixels' % k)
        used = set(np.unique(px).tolist()) - {255}
        if not used <= COLOURS[k]:
            bad.append('IMG_%02d: colours %s outside its range' % (k, sorted(used - COLOURS[k])))
        if 32 in used and not 3 <= k <= 8:
            bad.append('IMG_%02d uses colour 32' % k)
        if 3 <= k <= 8 and 32 not in used:
            bad.append('IMG_%02d has no lettering in colour 32' % k)
        if k not in (0, 1):
            for c in used:
                if c == 32 and 3 <= k <= 8:
                    continue
                if tuple(pal[c]) != tuple(main[c]):
                    bad.append('IMG_%02d: stored colour %d differs from the main palette' % (k, c))
        if box:
            for x, y in DRAWN_AT[k]:
                if x + box[2] > 319 or y + box[3] > 199:
                    bad.append('IMG_%02d at (%d, %d) passes the frame' % (k, x, y))
    for k, (x, y) in WINDOWS.items():
        px = dec[k][0]
        win = px[y:y + 172, x:x + 174]
        if (win != 0).any():
            bad.append('IMG_%02d: window is not all colour 0' % k)
        if (px == 0).sum() != 174 * 172:
            bad.append('IMG_%02d: colour 0 outside the window' % k)
    if (dec[18][0] != 0).any():
        bad.append('IMG_18 is not all colour 0')
    return bad
