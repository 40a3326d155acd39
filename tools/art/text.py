"""Lettering: fonts rendered to coverage masks, fitted to exact boxes.

Masks are numpy arrays, 1.0 where the ink is. Supersampled rendering gives smooth coverage for
dithered logos; crisp one-colour lettering thresholds it.
"""
import numpy as np
from PIL import Image, ImageDraw, ImageFont

AENIGMA = '/usr/share/fonts/truetype/aenigma/'
BEBAS = '/usr/share/fonts/opentype/bebas-neue/BebasNeue-Bold.otf'
SPARTAN = '/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf'
SPARTAN_BLACK = '/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Black.otf'


def font(name):
    """Path of a font: an aenigma file stem, or a full path."""
    return name if name.startswith('/') else AENIGMA + name + '.ttf'


def coverage(text, face, size, tracking=0.0, ss=4):
    """Tight-cropped coverage (floats 0..1) of one line, glyphs spaced by `tracking` pixels extra."""
    f = ImageFont.truetype(font(face), size * ss)
    widths = [f.getlength(ch) for ch in text]
    total = int(sum(widths) + tracking * ss * max(0, len(text) - 1)) + size * ss * 2
    img = Image.new('L', (total, size * ss * 3), 0)
    d = ImageDraw.Draw(img)
    x = size * ss
    for ch, wch in zip(text, widths):
        d.text((x, size * ss), ch, fill=255, font=f)
        x += wch + tracking * ss
    box = img.getbbox()
    img = img.crop(box)
    w, h = img.size
    img = img.resize((max(1, round(w / ss)), max(1, round(h / ss))), Image.BOX)
    return np.asarray(img, float) / 255.0


def crisp(text, face, size, tracking=0):
    """Tight-cropped one-bit mask of one line, rendered without anti-aliasing (hinted pixels)."""
    f = ImageFont.truetype(font(face), size)
    total = int(sum(f.getlength(ch) for ch in text) + tracking * len(text)) + size * 2
    img = Image.new('L', (total, size * 3), 0)
    d = ImageDraw.Draw(img)
    d.fontmode = '1'
    x = size
    for ch in text:
        d.text((x, size), ch, fill=255, font=f)
        x += f.getlength(ch) + tracking
    img = img.crop(img.getbbox())
    return np.asarray(img) > 127


def fit(cov, w, h):
    """Coverage resized to exactly w x h."""
    img = Image.fromarray((np.clip(cov, 0, 1) * 255).astype(np.uint8))
    return np.asarray(img.resize((w, h), Image.LANCZOS), float) / 255.0


def solid(cov, w=None, h=None, threshold=0.5):
    """One-bit mask from coverage, optionally fitted to w x h, touching all four edges of its box."""
    if w is not None:
        cov = fit(cov, w, h)
    m = cov >= threshold
    # A thin stroke at an edge can fall under the threshold after fitting; keep the box exact by
    # inking the strongest pixel of any empty edge line.
    for axis, pick in ((0, 0), (0, -1), (1, 0), (1, -1)):
        line = m[pick, :] if axis == 0 else m[:, pick]
        if not line.any():
            src = cov[pick, :] if axis == 0 else cov[:, pick]
            k = int(src.argmax())
            if axis == 0:
                m[pick, k] = True
            else:
                m[k, pick] = True
    return m


def paste(canvas, mask, x, y, value):
    """Write `value` into canvas where mask is set, mask's top-left at (x, y)."""
    h, w = mask.shape
    region = canvas[y:y + h, x:x + w]
    region[mask] = value
