"""The two framed backgrounds: veined stone, a gold frame round a black window for a portrait,
and (beside the window at the left) a dark recess for the name label.
"""
import numpy as np

import palette as P
import shade as S
from dither import diffuse

H, W = 200, 320
PAL = P.MAIN
WIN_W, WIN_H = 174, 172


def bevel_frame(full_rgb, region, x0, y0, x1, y1, width, ramp):
    """A raised bevelled frame of `width` round the rectangle (x0, y0)-(x1, y1), lit from top-left."""
    yy, xx = np.mgrid[0:H, 0:W]
    inside = (xx >= x0) & (xx <= x1) & (yy >= y0) & (yy <= y1)
    outer = (xx >= x0 - width) & (xx <= x1 + width) & (yy >= y0 - width) & (yy <= y1 + width)
    ring = outer & ~inside
    # distance into the ring from its outer edge and from its inner edge
    d_out = np.minimum.reduce([xx - (x0 - width), (x1 + width) - xx, yy - (y0 - width), (y1 + width) - yy])
    d_in = np.minimum.reduce([np.where(xx < x0, x0 - xx, 99), np.where(xx > x1, xx - x1, 99),
                              np.where(yy < y0, y0 - yy, 99), np.where(yy > y1, yy - y1, 99)])
    # outer slope faces out (lit on the top and left), inner slope faces the window
    t = np.full((H, W), 0.55)
    top_left_out = ((yy - (y0 - width)) <= (xx - (x0 - width))) & ((yy - (y0 - width)) <= ((x1 + width) - xx))
    lit_out = np.where(d_out == (yy - (y0 - width)), 1.0, np.where(d_out == (xx - (x0 - width)), 0.85, 0.2))
    lit_in = np.where(d_in == (y0 - yy), 0.15, np.where(d_in == (x0 - xx), 0.3, 0.95))
    slope = width // 3
    t = np.where(d_out < slope, lit_out, np.where(d_in <= slope, lit_in, 0.6))
    grain = S.fractal(H, W, 16, 222, 3)
    t = np.clip(t + (grain - 0.5) * 0.25, 0, 1)
    full_rgb[ring] = S.lerp_ramp(PAL, ramp, t)[ring]
    region[ring] = True
    return ring


def marble(seed):
    h = S.fractal(H, W, 48, seed, 5)
    yy, xx = np.mgrid[0:H, 0:W]
    veins = np.abs(np.sin((xx * 0.035 + yy * 0.02) + h * 9.0))
    t = 0.18 + 0.35 * h + 0.45 * (1 - veins) ** 6
    return np.clip(t, 0, 1)


def framed(x0, y0, label_panel, seed):
    x1, y1 = x0 + WIN_W - 1, y0 + WIN_H - 1
    stone = list(P.MARBLE)
    gold = list(P.GOLD)
    rgb = S.lerp_ramp(PAL, stone, marble(seed))
    region = np.ones((H, W), bool)
    yy, xx = np.mgrid[0:H, 0:W]
    if label_panel:
        # a dark recess to the right of the window for the label's white lettering
        px0, py0, px1, py1 = 184, 10, 316, 189
        rec = (xx >= px0) & (xx <= px1) & (yy >= py0) & (yy <= py1)
        rgb[rec] = S.lerp_ramp(PAL, stone, 0.06 + 0.1 * marble(seed + 5))[rec]
        edge_tl = rec & ((xx == px0) | (yy == py0))
        edge_br = rec & ((xx == px1) | (yy == py1))
        rgb[edge_tl] = PAL[stone[2]]
        rgb[edge_br] = PAL[stone[24]]
    # a drop shadow of the frame on the stone
    sh = (xx >= x0 - 3) & (xx <= x1 + 11) & (yy >= y0 - 3) & (yy <= y1 + 11)
    rgb[sh] *= 0.55
    bevel_frame(rgb, region, x0, y0, x1, y1, 8, gold)
    win = (xx >= x0) & (xx <= x1) & (yy >= y0) & (yy <= y1)
    region[win] = False
    allowed = stone + gold
    c = np.zeros((H, W), np.uint8)
    c = diffuse(rgb, PAL, allowed, mask=region, out=c)
    c[win] = 0
    # rivets at the frame's corners, with a glint
    for cx, cy in ((x0 - 4, y0 - 4), (x1 + 4, y0 - 4), (x0 - 4, y1 + 4), (x1 + 4, y1 + 4)):
        for dy in range(-2, 3):
            for dx in range(-2, 3):
                if dx * dx + dy * dy <= 5:
                    c[cy + dy, cx + dx] = gold[6 + 4 * (2 - dy)] if dx * dx + dy * dy > 1 else 249
        c[cy - 1, cx - 1] = 250
    return c


def img22():
    return framed(8, 14, True, 2201)


def img25():
    return framed(73, 14, False, 2501)
