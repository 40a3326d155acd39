"""Small image helpers for the generator: blur, dilation, bevel shading, noise, seeded grain."""
import numpy as np


def blur(a, radius):
    """Separable Gaussian blur with sigma `radius`, edges clamped."""
    r = max(1, int(3 * radius + 0.5))
    k = np.exp(-0.5 * (np.arange(-r, r + 1) / radius) ** 2)
    k /= k.sum()
    p = np.pad(a.astype(float), r, mode='edge')
    p = sum(k[i] * p[:, i:i + p.shape[1] - 2 * r] for i in range(2 * r + 1))
    p = sum(k[i] * p[i:i + p.shape[0] - 2 * r, :] for i in range(2 * r + 1))
    return p


def dilate(m, r):
    """Binary dilation by a disc of radius r."""
    out = m.copy()
    h, w = m.shape
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            if dx * dx + dy * dy > r * r + r:
                continue
            src = m[max(0, -dy):h - max(0, dy), max(0, -dx):w - max(0, dx)]
            out[max(0, dy):h - max(0, -dy), max(0, dx):w - max(0, -dx)] |= src
    return out


def shift(m, dx, dy, fill=False):
    out = np.full_like(m, fill)
    h, w = m.shape
    out[max(0, dy):h - max(0, -dy), max(0, dx):w - max(0, -dx)] = \
        m[max(0, -dy):h - max(0, dy), max(0, -dx):w - max(0, dx)]
    return out


def bevel(cov, radius=2.0, light=(-0.6, -0.8)):
    """Lambert-like shading (-1..1) of a mask seen as a raised slab with rounded edges."""
    hgt = blur(cov, radius)
    gy, gx = np.gradient(hgt)
    lx, ly = light
    return np.clip(-(gx * lx + gy * ly) * radius * 2.5, -1, 1)


def place(canvas_shape, mask, x, y):
    """Mask placed into a full canvas of canvas_shape at (x, y)."""
    out = np.zeros(canvas_shape, mask.dtype)
    h, w = mask.shape
    out[y:y + h, x:x + w] = mask
    return out


def value_noise(h, w, cell, seed):
    """Smooth seeded value noise in 0..1 with feature size `cell` pixels."""
    rng = np.random.RandomState(seed)
    gh, gw = h // cell + 3, w // cell + 3
    g = rng.rand(gh, gw)
    ys = np.arange(h) / cell
    xs = np.arange(w) / cell
    y0 = ys.astype(int)
    x0 = xs.astype(int)
    fy = ys - y0
    fx = xs - x0
    fy = fy * fy * (3 - 2 * fy)
    fx = fx * fx * (3 - 2 * fx)
    a = g[y0][:, x0]
    b = g[y0][:, x0 + 1]
    c = g[y0 + 1][:, x0]
    d = g[y0 + 1][:, x0 + 1]
    top = a + (b - a) * fx[None, :]
    bot = c + (d - c) * fx[None, :]
    return top + (bot - top) * fy[:, None]


def fractal(h, w, cell, seed, octaves=4):
    total = np.zeros((h, w))
    amp, norm = 1.0, 0.0
    for o in range(octaves):
        total += amp * value_noise(h, w, max(1, cell >> o), seed + 17 * o)
        norm += amp
        amp *= 0.5
    return total / norm


def lerp_ramp(pal6, indices, t):
    """RGB (H x W x 3) read off a palette ramp at t in 0..1, interpolated between entries."""
    cols = np.array([pal6[i] for i in indices], float)
    t = np.clip(t, 0, 1) * (len(cols) - 1)
    k = np.minimum(t.astype(int), len(cols) - 2)
    f = (t - k)[..., None]
    return cols[k] * (1 - f) + cols[k + 1] * f
