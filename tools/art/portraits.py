"""Portraits and overlays from raytraced renders: the seven greyscale crew photos, the two colour
guest cut-outs with their shared palette, the skull emblem and the bullet-hole icon.
"""
import numpy as np
from PIL import Image

import palette as P
import shade as S
import text as T
from dither import diffuse

H, W = 200, 320

# Greyscale portraits: the span of grey-ramp entries each may use.
GREY_SPANS = {20: (2, 31), 21: (2, 30), 23: (1, 31), 24: (6, 31), 26: (5, 31), 27: (0, 31), 28: (3, 29)}
PORTRAIT_W, PORTRAIT_H = 174, 172


def luminance(rgb):
    return rgb[..., 0] * 0.299 + rgb[..., 1] * 0.587 + rgb[..., 2] * 0.114


def grey_portrait(render_png, k):
    """A 174 x 172 photo from a 2x render: tone-mapped to its span, film grain, error diffusion."""
    lo, hi = GREY_SPANS[k]
    img = Image.open(render_png).convert('RGB').resize((PORTRAIT_W, PORTRAIT_H), Image.BOX)
    y = luminance(np.asarray(img, float) / 255.0)
    a, b = np.percentile(y, 0.5), np.percentile(y, 99.5)
    t = np.clip((y - a) / max(1e-6, b - a), 0, 1)
    t = t ** 1.15                                  # a touch darker in the mid-tones, like a print
    t = 0.5 + (t - 0.5) * 1.08
    level_lo = 2 * lo
    level_hi = 63 if hi == 31 else 2 * hi
    rng = np.random.RandomState(1000 + k)
    v = level_lo + np.clip(t, 0, 1) * (level_hi - level_lo) + rng.normal(0, 0.9, t.shape)
    rgb = np.repeat(v[..., None], 3, axis=2)
    pic = diffuse(rgb, P.MAIN, range(lo, hi + 1))
    c = np.full((H, W), P.TRANSPARENT, np.uint8)
    c[:PORTRAIT_H, :PORTRAIT_W] = pic
    return c


GUEST_W, GUEST_H = 121, 128
GUEST_SPANS = {0: range(6, 255), 1: range(0, 255)}


def guest_cutout(render_png):
    """(rgb in 6-bit levels, mask) of a 4x alpha render cut to the guest's 121 x 128 box."""
    im = np.asarray(Image.open(render_png).convert('RGBA'), float) / 255.0
    alpha = im[..., 3]
    rows = np.where((alpha > 0.5).any(axis=1))[0]
    top = rows[0]
    im = im[top:top + GUEST_H * 4]
    assert im.shape[0] == GUEST_H * 4, 'render too short for the cut-out'
    pre = im[..., :3] * im[..., 3:4]
    pre = Image.fromarray((pre * 255).round().astype(np.uint8)).resize((GUEST_W, GUEST_H), Image.BOX)
    al = Image.fromarray((im[..., 3] * 255).round().astype(np.uint8)).resize((GUEST_W, GUEST_H), Image.BOX)
    al = np.asarray(al, float) / 255.0
    rgb = np.asarray(pre, float) / 255.0 / np.maximum(al, 1e-3)[..., None]
    mask = T.solid(al)
    return np.clip(rgb, 0, 1) * 63.0, mask


def guest_palette(cutouts):
    """The portrait palette: black at 0, dark greys at 1..5, 248 colours of both guests at 6..254."""
    px = np.concatenate([rgb[m] for rgb, m in cutouts], axis=0)
    side = int(np.ceil(np.sqrt(len(px))))
    flat = np.zeros((side * side, 3))
    flat[:len(px)] = px
    flat[len(px):] = px[0]
    img = Image.fromarray((flat.reshape(side, side, 3) * 255 / 63).round().astype(np.uint8))
    q = img.quantize(colors=248, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    cols = np.array(q.getpalette()[:248 * 3]).reshape(-1, 3)
    cols = [tuple(int(round(c * 63 / 255)) for c in rgb) for rgb in cols]
    cols.sort(key=lambda c: (c[0] * 3 + c[1] * 6 + c[2], c))
    pal = [(0, 0, 0)] * 256
    for i in range(1, 6):
        pal[i] = (2 * i, 2 * i, 2 * i)
    slots = [i for i in range(6, 255) if i != P.LETTERING]
    for i, c in zip(slots, cols):
        pal[i] = c
    pal[P.LETTERING] = pal[P.LETTERING - 1]     # never drawn with: colour 32 is the show's own
    pal[P.TRANSPARENT] = (63, 0, 63)
    return pal


def guest_picture(cut, pal, k):
    rgb, mask = cut
    full = np.zeros((H, W, 3))
    full[:GUEST_H, :GUEST_W] = rgb
    m = np.zeros((H, W), bool)
    m[:GUEST_H, :GUEST_W] = mask
    allowed = [i for i in GUEST_SPANS[k] if i != P.LETTERING]
    return diffuse(full, pal, allowed, mask=m)


SKULL_W, SKULL_H = 157, 139


def skull_picture(render_png):
    """The emblem: a 4x alpha render fitted to its 157 x 139 box, greys 0..31."""
    im = np.asarray(Image.open(render_png).convert('RGBA'), float) / 255.0
    ys, xs = np.where(im[..., 3] > 0.5)
    im = im[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
    pre = im[..., :3] * im[..., 3:4]
    pre = Image.fromarray((pre * 255).round().astype(np.uint8)).resize((SKULL_W, SKULL_H), Image.BOX)
    al = Image.fromarray((im[..., 3] * 255).round().astype(np.uint8)).resize((SKULL_W, SKULL_H), Image.BOX)
    al = np.asarray(al, float) / 255.0
    y = luminance(np.asarray(pre, float) / 255.0) / np.maximum(al, 1e-3)
    mask = T.solid(al)
    t = np.clip(y / max(1e-6, np.percentile(y[mask], 99.5)), 0, 1)
    v = 2 + t ** 1.1 * 61
    full = np.zeros((H, W, 3))
    full[:SKULL_H, :SKULL_W] = v[..., None]
    m = np.zeros((H, W), bool)
    m[:SKULL_H, :SKULL_W] = mask
    return diffuse(full, P.MAIN, range(0, 32), mask=m)


ICON_W, ICON_H = 31, 29


def icon_picture():
    """A bullet hole: a black blot with short spikes, a dark grey rim and a glint."""
    ss = 8
    h, w = ICON_H * ss, ICON_W * ss
    yy, xx = np.mgrid[0:h, 0:w]
    cx, cy = w / 2, h / 2
    dx, dy = (xx - cx) / ss, (yy - cy) / ss
    r = np.hypot(dx, dy)
    ang = np.arctan2(dy, dx)
    rng = np.random.RandomState(19)
    reach = np.full(ang.shape, 6.0)
    for k in range(11):
        a0 = k * 2 * np.pi / 11 + rng.uniform(-0.2, 0.2)
        length = rng.uniform(3.5, 8.5)
        width = rng.uniform(0.10, 0.2)
        da = np.angle(np.exp(1j * (ang - a0)))
        reach = np.maximum(reach, 6.0 + length * np.clip(1 - np.abs(da) / width, 0, 1) ** 1.5)
    cov = np.clip(reach - r + 0.5, 0, 1)
    cov = np.asarray(Image.fromarray((cov * 255).astype(np.uint8)).resize((ICON_W, ICON_H), Image.BOX), float) / 255
    mask = T.solid(cov, threshold=0.4)
    small_r = np.hypot(*np.mgrid[0:ICON_H, 0:ICON_W][::-1] - np.array([ICON_W / 2 - 0.5, ICON_H / 2 - 0.5])[:, None, None])
    v = np.where(small_r < 4.5, 0.0, np.where(small_r < 6.5, 6.0, 2.0))
    v += np.where((small_r > 4.5) & (small_r < 6.5) & (np.mgrid[0:ICON_H, 0:ICON_W][0] < ICON_H / 2 - 2), 14.0, 0.0)
    full = np.zeros((H, W, 3))
    full[:ICON_H, :ICON_W] = v[..., None]
    m = np.zeros((H, W), bool)
    m[:ICON_H, :ICON_W] = mask
    return diffuse(full, P.MAIN, range(0, 31), mask=m)
