"""The seven name labels: white lettering in a tall column, drawn to the right of a portrait.

Each label is a handle over a rule and a few lines of particulars, held by a bar down its left
side; the bar and the rule make the label's box exactly the width and height it must have.
"""
import numpy as np

import palette as P
import text as T

H, W = 200, 320

# id: (width, height, handle, lines) - the portrait each belongs to is in members.py
LABELS = {
    10: (82, 174, 'ZEB', ['CODE', '', 'AGE 17', 'TAMMERDAL', '', 'DX2-66', 'TASM 3.0', '', 'WANTS:', 'A GUS']),
    11: (123, 174, 'QUENCH', ['3D GRAPHICS', '', 'AGE 21', 'FROM ORVIKEN', '', 'RENDERS ON', 'A 486SX-25', '', 'FAVE: CHROME']),
    12: (124, 174, 'SPLINTER', ['ORGANISING', 'AND SWAPPING', '', 'AGE 23', 'FROM HALDBY', '', 'WRITES 40', 'LETTERS A WEEK']),
    13: (118, 174, 'KAZOOT', ['MAIN CODE', '', 'AGE 19', 'FROM KELDHAVN', '', '486DX2-66', '8 MB RAM', '', 'LIKES: ASM']),
    14: (116, 176, 'TRILBY', ['MUSIC', '', 'AGE 20', 'FROM SORNESS', '', 'GUS MAX', 'SCREAMTRACKER', '', 'FAVE: S3M']),
    15: (132, 174, 'GRIMTOAD', ['GRAPHICS', '', 'AGE 22', 'FROM VESTERBO', '', 'DELUXE PAINT', 'AND A MOUSE', '', 'FAVE: GOLD']),
    16: (119, 174, 'MOLLUX', ['MUSIC AND FX', '', 'AGE 18', 'FROM ULVSUND', '', 'SB16 ASP', 'FASTTRACKER', '', 'LIKES: 303']),
}


def label(width, height, handle, lines):
    c = np.full((H, W), P.TRANSPARENT, np.uint8)
    c[0:height, 0:2] = P.WHITE                      # the bar down the left side
    cov = T.coverage(handle, T.BEBAS, 48, tracking=1)
    h, w = cov.shape
    hw = width - 6
    hh = min(46, round(h * hw / w))
    m = T.solid(cov, hw, hh)
    T.paste(c, m, 6, 2, P.WHITE)
    rule = 2 + hh + 4
    c[rule:rule + 2, 0:width] = P.WHITE             # the rule under the handle, full width
    # the role in tall lettering, then the particulars spread down to the foot
    rc = T.coverage(lines[0], T.BEBAS, 88, tracking=2)
    rw = min(width - 6, round(rc.shape[1] * 20 / rc.shape[0]))
    role = T.solid(rc, rw, 20)
    y = rule + 7
    T.paste(c, role, 6, y, P.WHITE)
    y += role.shape[0] + 8
    rest = lines[2:] if len(lines) > 1 and not lines[1] else lines[1:]
    gaps = sum(1 for ln in rest if not ln)
    texts = [ln for ln in rest if ln]
    room = height - 8 - y
    step = min(22.0, (room - 7) / (len(texts) - 1 + 0.5 * gaps))
    yf = float(y)
    for line in rest:
        if not line:
            yf += step * 0.5
            continue
        t = T.crisp(line, T.font('visitor1'), 10)
        assert t.shape[1] <= width - 6, (handle, line, t.shape)
        assert int(round(yf)) + t.shape[0] <= height - 4, (handle, line)
        T.paste(c, t, 6, int(round(yf)), P.WHITE)
        yf += step
    c[height - 2:height, 0:8] = P.WHITE             # a foot on the bar
    return c


def make(i):
    return label(*LABELS[i])
