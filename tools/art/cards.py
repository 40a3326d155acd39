"""Title cards, captions, the text card and the black palette carrier.

IMG_03..IMG_06 are the title cards (lettering in colour 32, which the show flickers), IMG_07 and
IMG_08 the captions in colour 32, IMG_09 the closing word in white, IMG_02 the greetings card.
"""
import numpy as np

import palette as P
import shade as S
import text as T
from dither import diffuse

H, W = 200, 320
PAL = P.MAIN


def blank(value=0):
    return np.full((H, W), value, np.uint8)


def centred(mask, y=None, x=None):
    h, w = mask.shape
    return ((W - w) // 2 if x is None else x), ((H - h) // 2 if y is None else y)


def starfield(canvas, seed, count, colours, avoid=None):
    """A few dim single-pixel stars, kept off the `avoid` mask."""
    rng = np.random.RandomState(seed)
    for _ in range(count):
        x, y = rng.randint(0, W), rng.randint(0, H)
        if avoid is not None and avoid[y, x]:
            continue
        canvas[y, x] = colours[rng.randint(0, len(colours))]


def words(canvas, line, face, size, y, tracking=0, x=None):
    """One line of crisp lettering in colour 32, centred unless x is given. Returns its mask."""
    m = T.crisp(line, face, size, tracking)
    px, py = centred(m, y=y, x=x)
    T.paste(canvas, m, px, py, P.LETTERING)
    return S.place((H, W), m, px, py)


def chrome_logo(line, face, size, width, ramp_idx, allowed, y, shadow=None, outline=None,
                tracking=0.0, horizon=0.55, highlight=None):
    """A dithered logo: gradient fill with a horizon break, bevel light, optional outline/shadow.

    Returns (rgb, dither mask, flat overrides) on a full canvas.
    """
    cov = T.coverage(line, face, size, tracking)
    h, w = cov.shape
    cov = T.fit(cov, width, round(h * width / w))
    h, w = cov.shape
    x0 = (W - w) // 2
    full = np.zeros((H, W))
    full[y:y + h, x0:x0 + w] = cov
    ink = full >= 0.5
    rows = np.clip((np.arange(H) - y) / max(1, h - 1), 0, 1)[:, None] * np.ones((1, W))
    # Chrome: bright sky at the top falling to the horizon, a dark break, then ground light rising.
    t = np.where(rows < horizon, 1.0 - 0.75 * rows / horizon, 0.12 + 0.6 * (rows - horizon) / (1 - horizon))
    b = S.bevel(full, 1.6)
    t = np.clip(t + 0.35 * b, 0, 1)
    rgb = S.lerp_ramp(PAL, ramp_idx, t)
    rgb *= np.clip(full, 0, 1)[..., None]
    region = ink.copy()
    flat = {}
    if outline is not None:
        ring = S.dilate(ink, outline[0]) & ~ink
        flat[outline[1]] = ring
        region |= ring
    if shadow is not None:
        dx, dy, col = shadow
        sh = S.shift(S.dilate(ink, 1), dx, dy) & ~region
        flat[col] = sh
        region |= sh
    if highlight is not None:
        hl = (b > 0.55) & ink
        flat[highlight] = hl
    return rgb, ink, flat, region


def render_logo(canvas, rgb, ink, flat, allowed):
    out = diffuse(rgb, PAL, allowed, mask=ink, out=canvas)
    for col, m in flat.items():
        out[m] = col
    return out


def img03():
    """'ENJOY' in colour 32 beside a small star burst in the fire ramp."""
    c = blank()
    m = T.crisp('ENJOY', T.SPARTAN_BLACK, 40, tracking=3)
    sx = 62  # star burst diameter
    total = sx + 14 + m.shape[1]
    x0 = (W - total) // 2
    T.paste(c, m, x0 + sx + 14, (H - m.shape[0]) // 2 + 2, P.LETTERING)
    cx, cy = x0 + sx // 2, H // 2
    yy, xx = np.mgrid[0:H, 0:W]
    dx, dy = xx - cx, (yy - cy) * 1.0
    r = np.hypot(dx, dy) + 1e-6
    ang = np.arctan2(dy, dx)
    spikes = np.maximum(np.abs(np.cos(ang * 4)) ** 24, 0.55 * np.abs(np.cos(ang * 4 + np.pi / 4)) ** 30)
    reach = 6 + spikes * (sx / 2 - 6)
    glow = np.clip(1.0 - r / reach, 0, 1) ** 1.3 + np.clip(1 - r / 9.0, 0, 1) * 0.6
    glow = np.clip(glow, 0, 1)
    mask = glow > 0.04
    rgb = S.lerp_ramp(PAL, list(range(48, 63)), glow) * np.clip(glow * 3, 0, 1)[..., None]
    c = diffuse(rgb, PAL, [0] + list(range(48, 63)), mask=mask, out=c)
    return c


def img04():
    """The group's logo in gold chrome over a dim starfield, 'presents' in colour 32."""
    c = blank()
    rgb, ink, flat, region = chrome_logo('VORNAKE', 'zenith', 60, 292, list(range(55, 64)), None, 62,
                                         shadow=(4, 4, 2), outline=(1, 4), horizon=0.52)
    starfield(c, 4, 90, [1, 2, 3, 4], avoid=S.dilate(region, 3))
    c = render_logo(c, rgb, ink, flat, [0, 1, 2, 3, 4] + list(range(55, 64)))
    words(c, 'the people of', T.font('visitor1'), 20, 36)
    words(c, 'p r e s e n t', T.font('visitor1'), 20, 150)
    # a thin fire rule under the logo
    for x in range(60, 260):
        c[140, x] = 55 + (8 * abs(x - 160)) // 100 if abs(x - 160) < 100 else 55
    return c


def img05():
    """The party's name in outlined ice lettering, words in colour 32."""
    c = blank()
    rgb, ink, flat, region = chrome_logo('SALTMARSH', 'conduit', 56, 296, list(range(99, 112)), None, 70,
                                         outline=(2, P.WHITE), horizon=0.5)
    c = render_logo(c, rgb, ink, flat, [0] + list(range(99, 112)))
    words(c, 'released at the', T.font('visitor1'), 20, 38)
    words(c, 'party  -  june 1995', T.font('visitor1'), 20, 142)
    return c


def img06():
    """The show's title in orchid lettering with a mirrored reflection, words in colour 32."""
    c = blank()
    ramp = list(range(117, 128))
    rgb, ink, flat, region = chrome_logo('VARTELIO', 'hyperion', 64, 300, ramp, None, 58,
                                         horizon=0.6, highlight=P.WHITE)
    c = render_logo(c, rgb, ink, flat, [0] + ramp)
    # reflection: the logo's lower rows mirrored under it, fading into the dark
    ys = np.where(ink.any(axis=1))[0]
    top, bot = ys[0], ys[-1]
    depth = 34
    refl_rgb = np.zeros_like(rgb)
    refl = np.zeros_like(ink)
    for k in range(depth):
        src = bot - (k * (bot - top)) // depth
        dst = bot + 3 + k
        fade = 0.55 * (1 - k / depth)
        refl[dst] = ink[src] & ((k % 2 == 0) | (fade > 0.3))
        refl_rgb[dst] = S.lerp_ramp(PAL, ramp, np.full((1, W), 0.15 + 0.5 * (1 - k / depth)))[0] * fade * 1.6
    c = diffuse(refl_rgb, PAL, [0] + ramp[:7], mask=refl, out=c)
    words(c, 'a picture show in 256 colours', T.font('visitor1'), 10, 30)
    words(c, 'code  music  graphics  by vornake', T.font('visitor1'), 10, 160)
    return c


def caption(line, face, size, box, colour, tracking=0.0):
    """A one-line caption fitted exactly to its box (x0, y0, x1, y1), transparent elsewhere."""
    x0, y0, x1, y1 = box
    c = blank(P.TRANSPARENT)
    m = T.solid(T.coverage(line, face, size, tracking), x1 - x0 + 1, y1 - y0 + 1)
    T.paste(c, m, x0, y0, colour)
    return c


def img07():
    return caption('meet the crew', 'ryuker', 40, (80, 84, 240, 115), P.LETTERING, tracking=0)


def img08():
    return caption('and our guests', 'ryuker', 40, (78, 84, 241, 115), P.LETTERING, tracking=0)


def img09():
    return caption('GOODBYE', 'macropsi', 40, (48, 86, 271, 114), P.WHITE, tracking=4)


def img18():
    return blank(0)


GREETINGS = [
    'Lumpfish Collective', 'Teal Ohm', 'Paperwolf', 'Static Mango',
    'Bitrot Brothers', 'Quasar Tea', 'Grid Hounds', 'Sputnik Soup',
    'Nine Ravens', 'Octoplasm', 'Mudlark Labs', 'Velour',
    'Ironing Board Inc', 'Kvarn', 'Hexapod', 'the Saltmarsh orgas',
]


def img02():
    """Greetings: a heading over a list of groups, on copper bars."""
    yy = np.arange(H)[:, None] * np.ones((1, W))
    rgb = np.zeros((H, W, 3))
    # copper bars: four horizontal bands, each a bright centre fading out
    bars = [(56, 0), (96, 1), (136, 2), (176, 3)]
    base = np.zeros((H, W))
    which = np.zeros((H, W), int)
    for cy, b in bars:
        t = np.clip(1 - np.abs(yy - cy) / 14.0, 0, 1)
        upd = t > base
        base = np.where(upd, t, base)
        which = np.where(upd, b, which)
    for b in range(4):
        sel = which == b
        ramp = list(range(128 + 16 * b, 144 + 16 * b))
        rgb[sel] = S.lerp_ramp(PAL, ramp, base * 0.75)[sel] * np.clip(base * 2.2, 0, 1)[sel][..., None]
    allowed_bg = [0] + list(range(128, 192))
    c = diffuse(rgb, PAL, allowed_bg, mask=np.ones((H, W), bool), out=blank())
    # heading in the sky ramp with a bevel
    cov = T.coverage('GREETINGS', 'techniqu', 40, 2)
    h, w = cov.shape
    cov = T.fit(cov, 280, round(h * 280 / w))
    h, w = cov.shape
    full = S.place((H, W), cov, (W - w) // 2, 8)
    ink = full >= 0.5
    rows = np.clip((yy - 8) / (h - 1), 0, 1)
    t = np.clip(rows + 0.25 * S.bevel(full, 1.5), 0, 1)
    hrgb = S.lerp_ramp(PAL, list(range(224, 248)), t)
    edge = S.dilate(ink, 2) & ~ink
    c[edge] = 0
    c = diffuse(hrgb, PAL, list(range(224, 248)), mask=ink, out=c)
    # the names, two columns, white with a black drop shadow
    top = 8 + h + 10
    for k, name in enumerate(GREETINGS):
        m = T.crisp(name, T.font('visitor1'), 10)
        col, row = k % 2, k // 2
        x = 24 + col * 150
        y = top + row * 17
        sh = S.shift(S.place((H, W), m, x, y), 1, 1)
        c[sh] = 0
        T.paste(c, m, x, y, P.WHITE)
        c[y + m.shape[0] // 2, x - 8:x - 4] = 52  # a small fire dash before each name
    return c


CARDS = {2: img02, 3: img03, 4: img04, 5: img05, 6: img06, 7: img07, 8: img08, 9: img09, 18: img18}

import labels
for _i in labels.LABELS:
    CARDS[_i] = (lambda k: lambda: labels.make(k))(_i)
