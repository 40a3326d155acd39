"""Error diffusion (Floyd-Steinberg, serpentine) onto a chosen set of palette entries.

Colours are in 6-bit DAC levels (0..63). Only the pixels of a mask are dithered, so flat
areas that must hold one exact index (lettering, the clear colour) stay untouched.
"""
import bisect

import numpy as np


def diffuse(rgb, pal6, allowed, mask=None, out=None, strength=1.0):
    """Dither rgb (H x W x 3 floats, 0..63) to indices from `allowed` where mask is set.

    Pixels outside the mask keep the value they have in `out` (default 255). Returns uint8 H x W.
    strength < 1 damps the spread error, which keeps flat areas calmer.
    """
    h, w, _ = rgb.shape
    if mask is None:
        mask = np.ones((h, w), bool)
    if out is None:
        out = np.full((h, w), 255, np.uint8)
    allowed = sorted(set(allowed))
    cols = np.array([pal6[i] for i in allowed], float)
    idx = np.array(allowed, np.uint8)
    grey = all(c[0] == c[1] == c[2] for c in cols.tolist())
    work = rgb.astype(float).copy()
    if grey:
        levels = [c[0] for c in cols.tolist()]
        order = np.argsort(levels)
        levels = [levels[k] for k in order]
        gidx = [int(idx[k]) for k in order]
        work = work.mean(axis=2)
    for y in range(h):
        xs = range(w) if y % 2 == 0 else range(w - 1, -1, -1)
        step = 1 if y % 2 == 0 else -1
        for x in xs:
            if not mask[y, x]:
                continue
            if grey:
                v = min(63.0, max(0.0, work[y, x]))
                k = bisect.bisect_left(levels, v)
                if k == len(levels) or (k > 0 and v - levels[k - 1] <= levels[k] - v):
                    k -= 1
                out[y, x] = gidx[k]
                e = (v - levels[k]) * strength
            else:
                v = np.clip(work[y, x], 0.0, 63.0)
                d = ((cols - v) ** 2).sum(axis=1)
                k = int(d.argmin())
                out[y, x] = idx[k]
                e = (v - cols[k]) * strength
            for dx, dy, f in ((step, 0, 7 / 16), (-step, 1, 3 / 16), (0, 1, 5 / 16), (step, 1, 1 / 16)):
                xx, yy = x + dx, y + dy
                if 0 <= xx < w and yy < h and mask[yy, xx]:
                    work[yy, xx] += e * f
    return out
