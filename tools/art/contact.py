"""Contact sheet: all 29 pictures in their own palettes, labelled, transparent shown as a checker."""
import numpy as np
from PIL import Image, ImageDraw, ImageFont

import pcx


def to_rgb(rows, pal):
    px = np.array(rows, np.uint8)
    lut = np.frombuffer(pal, np.uint8).reshape(256, 3)
    img = lut[px].copy()
    yy, xx = np.mgrid[0:px.shape[0], 0:px.shape[1]]
    chk = (((yy // 8 + xx // 8) % 2) * 36 + 70).astype(np.uint8)
    t = px == 255
    img[t] = np.stack([chk, chk + 10, chk], -1)[t]
    return img


def sheet(files, out, cols=5, scale=1):
    font = ImageFont.truetype('/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf', 13)
    tw, th = 320 * scale, 200 * scale
    pad, lab = 8, 18
    rows_n = (len(files) + cols - 1) // cols
    img = Image.new('RGB', (cols * (tw + pad) + pad, rows_n * (th + pad + lab) + pad), (24, 24, 32))
    d = ImageDraw.Draw(img)
    for n, k in enumerate(sorted(files)):
        rows, pal = pcx.decode(files[k])
        tile = Image.fromarray(to_rgb(rows, pal)).resize((tw, th), Image.NEAREST)
        x = pad + (n % cols) * (tw + pad)
        y = pad + (n // cols) * (th + pad + lab)
        d.text((x, y), 'IMG_%02d' % k, fill=(230, 230, 230), font=font)
        img.paste(tile, (x, y + lab))
    img.save(out)
