"""Raytraced busts for the portraits: POV-Ray scenes written from a few parameters per person.

Every head is one blob (cranium, face masses, nose, brow, lips, ears, neck) with eyes, hair,
clothes and props as separate objects. Hair is laid from seeded random numbers, so each scene
file, and so each render, is the same on every run.
"""
import math
import os
import subprocess

import numpy as np

THRESHOLD = 0.5
# Mode 13h pixels are shown 1.2 times as tall as wide on a 4:3 screen; renders are squeezed to match.
PIXEL_ASPECT = 1.2


def fr(visible, strength=1.0):
    """Field radius of a blob component whose surface, alone, would lie at `visible`."""
    return visible / math.sqrt(1.0 - math.sqrt(THRESHOLD / strength))


def v(p):
    return '<%.4f, %.4f, %.4f>' % tuple(p)


def sph(c, vis, s=1.0, scale=None):
    body = 'sphere { %s, %.4f, %.3f' % (v((0, 0, 0) if scale else c), fr(vis, abs(s)) if s > 0 else vis, s)
    if scale:
        body += ' scale %s translate %s' % (v(scale), v(c))
    return body + ' }'


def cyl(a, b, vis, s=1.0):
    return 'cylinder { %s, %s, %.4f, %.3f }' % (v(a), v(b), fr(vis, s) if s > 0 else vis, s)


def _ell(P, c, r):
    q = [(P[i] - c[i]) for i in range(3)]
    k0 = np.sqrt(sum((q[i] / r[i]) ** 2 for i in range(3)))
    k1 = np.sqrt(sum((q[i] / (r[i] * r[i])) ** 2 for i in range(3))) + 1e-9
    return k0 * (k0 - 1.0) / k1


def _cap(P, a, b, r):
    pa = [P[i] - a[i] for i in range(3)]
    ba = [b[i] - a[i] for i in range(3)]
    h = np.clip(sum(pa[i] * ba[i] for i in range(3)) / sum(x * x for x in ba), 0, 1)
    return np.sqrt(sum((pa[i] - ba[i] * h) ** 2 for i in range(3))) - r


def _smin(a, b, k):
    if k <= 0:
        return np.minimum(a, b)
    h = np.maximum(k - np.abs(a - b), 0)
    return np.minimum(a, b) - h * h / (4 * k)


def _ssub(a, b, k):
    return -_smin(-a, b, k)


def head_sdf(p, P):
    """Signed distance to the head and neck at points P (x, y, z arrays); face looks towards -z."""
    jw = p.get('jaw', 1.0)
    nose = p.get('nose', 1.0)
    cw = p.get('cranium', 1.0)
    nz = 0.06 * (nose - 1)
    f = _ell(P, (0, 0.34, 0.08), (0.78 * cw, 0.90, 0.92))                          # cranium
    for term, k in (
        (_ell(P, (0, -0.20, -0.20), (0.64 * jw, 0.70, 0.62)), 0.25),               # face and jaw
        (_cap(P, (-0.55, -0.05, 0.05), (-0.30 * jw, -0.72, -0.35), 0.22), 0.25),   # jaw line
        (_cap(P, (0.55, -0.05, 0.05), (0.30 * jw, -0.72, -0.35), 0.22), 0.25),
        (_ell(P, (0, -0.78, -0.48), (0.24 * p.get('chin', 1.0), 0.17, 0.2)), 0.22),  # chin
        (_ell(P, (-0.40, -0.08, -0.50), (0.26, 0.18, 0.24)), 0.18),                # cheekbones
        (_ell(P, (0.40, -0.08, -0.50), (0.26, 0.18, 0.24)), 0.18),
        (_cap(P, (-0.36, 0.30, -0.74), (0.36, 0.30, -0.74), 0.09), 0.12),          # brow ridge
        (_cap(P, (0, 0.16, -0.84), (0, -0.26, -0.98 - nz), 0.065 * nose), 0.08),   # nose
        (_ell(P, (0, -0.28, -0.98 - nz), (0.085 * nose, 0.075, 0.08)), 0.05),      # tip
        (_ell(P, (-0.085, -0.32, -0.90), (0.06, 0.05, 0.06)), 0.04),               # nostril wings
        (_ell(P, (0.085, -0.32, -0.90), (0.06, 0.05, 0.06)), 0.04),
        (_ell(P, (0, -0.53, -0.74), (0.22, 0.13, 0.14)), 0.12),                     # mouth mass
        (_ell(P, (0, -0.615, -0.80), (0.12, 0.045, 0.07)), 0.05),                    # lower lip
        (_ell(P, (-0.78, -0.02, 0.14), (0.07, 0.21, 0.14)), 0.05),                 # ears
        (_ell(P, (0.78, -0.02, 0.14), (0.07, 0.21, 0.14)), 0.05),
        (_cap(P, (0, -0.5, 0.2), (0, -2.2, 0.3), 0.42 * p.get('neck', 1.0)), 0.2),  # neck
    ):
        f = _smin(f, term, k)
    for sx in (-1, 1):                                                             # eye sockets
        f = _ssub(f, _ell(P, (sx * 0.28, 0.07, -0.86), (0.16, 0.12, 0.16)), 0.05)
    f = _ssub(f, _cap(P, (-0.13, -0.565, -0.9), (0.13, -0.565, -0.9), 0.014), 0.025)  # mouth
    return f


def sdf_mesh(fn, lo, hi, texture, step=0.016):
    """A POV-Ray mesh2 with smooth normals, by marching cubes over the signed distance fn."""
    from skimage import measure
    lo = np.array(lo, float)
    hi = np.array(hi, float)
    axes = [np.arange(lo[i], hi[i] + step, step) for i in range(3)]
    X, Y, Z = np.meshgrid(*axes, indexing='ij')
    d = fn((X, Y, Z))
    verts, faces, _, _ = measure.marching_cubes(d, 0.0, spacing=(step, step, step))
    verts += lo
    e = 1e-3
    P = tuple(verts[:, i] for i in range(3))
    n = []
    for i in range(3):
        a = list(P)
        b = list(P)
        a[i] = a[i] + e
        b[i] = b[i] - e
        n.append(fn(tuple(a)) - fn(tuple(b)))
    n = np.stack(n, 1)
    n /= np.linalg.norm(n, axis=1, keepdims=True) + 1e-12
    vs = ',\n'.join('<%.4f,%.4f,%.4f>' % tuple(q) for q in verts)
    ns = ',\n'.join('<%.4f,%.4f,%.4f>' % tuple(q) for q in n)
    fs = ',\n'.join('<%d,%d,%d>' % tuple(q) for q in faces)
    return ('mesh2 {\n vertex_vectors { %d,\n%s }\n normal_vectors { %d,\n%s }\n'
            ' face_indices { %d,\n%s }\n %s\n}') % (len(verts), vs, len(n), ns, len(faces), fs, texture)


def torso_sdf(p, P):
    """Shoulders, trapezius slopes and chest."""
    w = p.get('shoulders', 1.0)
    f = _ell(P, (0, -2.5, 0.25), (1.30 * w, 1.0, 0.72))
    for sx in (-1, 1):
        f = _smin(f, _cap(P, (sx * 0.2, -1.25, 0.3), (sx * 1.0 * w, -1.72, 0.3), 0.30), 0.3)
        f = _smin(f, _ell(P, (sx * 1.08 * w, -1.97, 0.28), (0.42, 0.5, 0.45)), 0.3)
    return f


def head_blob(p):
    return sdf_mesh(lambda P: head_sdf(p, P), (-1.05, -2.25, -1.25), (1.05, 1.40, 1.15), p['skin'])


def eyes(p):
    out = []
    for sx in (-1, 1):
        c = (sx * 0.28, 0.07, -0.70)
        look = p.get('look', (0.0, 0.0))
        d = np.array([look[0], look[1], -1.0])
        d /= np.linalg.norm(d)
        iris = np.array(c) + d * 0.13
        out.append('sphere { %s, 0.15 texture { pigment { rgb 0.92 } finish { specular 0.8 roughness 0.01 } } }' % v(c))
        out.append('sphere { %s, 0.062 texture { pigment { rgb %s } finish { specular 0.9 roughness 0.005 } } }'
                   % (v(iris), p.get('iris', '0.15')))
        pupil = np.array(c) + d * 0.15
        out.append('sphere { %s, 0.032 pigment { rgb 0 } finish { specular 1 roughness 0.003 } }' % v(pupil))
        # an upper lid so the eye does not stare
        out.append('intersection { sphere { %s, 0.165 } plane { -y, %.3f } %s }'
                   % (v(c), -(0.07 + p.get('lid', 0.06)), p['skin']))
    return '\n'.join(out)


def surface(theta, phi):
    """A point near the cranium: theta from the crown, phi around (0 = front, towards -z)."""
    x = 0.78 * math.sin(theta) * math.sin(phi)
    y = 0.90 * math.cos(theta)
    z = -0.92 * math.sin(theta) * math.cos(phi)
    return (x, 0.34 + y, 0.08 + z)


def project(p, pts):
    """Points moved onto the head's surface; returns (points, outward normals)."""
    pts = np.array(pts, float)
    e = 1e-3
    for _ in range(4):
        P = tuple(pts[:, i] for i in range(3))
        d = head_sdf(p, P)
        g = []
        for i in range(3):
            a = list(P)
            b = list(P)
            a[i] = a[i] + e
            b[i] = b[i] - e
            g.append((head_sdf(p, tuple(a)) - head_sdf(p, tuple(b))) / (2 * e))
        g = np.stack(g, 1)
        n = g / (np.linalg.norm(g, axis=1, keepdims=True) + 1e-12)
        pts = pts - d[:, None] * n
    return pts, n


def hair(p, seed):
    """Hair as a blob of small spheres laid on the head's surface; the style picks where they go."""
    style = p.get('hair')
    if not style:
        return ''
    rng = np.random.RandomState(seed)
    fringe = p.get('fringe', 0.95)
    cut = p.get('hair_below', 9.0)        # a hat or cap hides the hair above this height
    spots = []                             # (point on the cranium, lift, radius)
    n = p.get('hair_n', 1400)
    for _ in range(n):
        th = math.acos(1 - 2 * rng.rand() * 0.8)
        ph = (rng.rand() * 2 - 1) * math.pi
        front = math.cos(ph)
        limit = fringe + (1 - front) / 2 * (2.2 - fringe)
        side = abs(math.sin(ph))
        if style in ('short', 'slick', 'long', 'curly'):
            if style == 'curly':
                limit += 0.25 * (1 - front)
            if th > limit:
                continue
            # the hairline rises over the ears
            if side > 0.8 and th > 1.35 and front > -0.4 and style != 'long':
                continue
            lift = {'short': 0.03 + 0.04 * rng.rand(), 'slick': 0.015 + 0.02 * rng.rand(),
                    'long': 0.04 + 0.04 * rng.rand(), 'curly': 0.12 + 0.12 * rng.rand()}[style]
            r = {'short': 0.075, 'slick': 0.08, 'long': 0.08, 'curly': 0.12}[style]
            spots.append((surface(th, ph), lift, r * (0.8 + 0.4 * rng.rand())))
        elif style == 'mohawk':
            pass                  # the sides are shaved; the crest is laid below
        else:
            raise ValueError(style)
    if style == 'mohawk':
        for _ in range(260):
            th = rng.rand() * 2.3 - 0.9          # negative: over the forehead
            ph = 0.0 if th < 0 else math.pi
            base = surface(abs(th), ph)
            base = (base[0] + (rng.rand() - 0.5) * 0.12, base[1], base[2])
            height = 0.6 * math.exp(-((th - 0.4) / 1.0) ** 2) + 0.05
            for k in range(6):
                spots.append((base, height * (k + rng.rand()) / 6, 0.075 + 0.02 * rng.rand()))
    parts = []
    if spots:
        pts, nrm = project(p, [s[0] for s in spots])
        for (base, lift, r), q, nv in zip(spots, pts, nrm):
            c = q + nv * lift
            if c[1] > cut:
                continue
            parts.append(sph(c, r, 1.0))
    if style == 'long':
        for _ in range(600):
            side = rng.choice([-1, 1])
            y = 0.3 - 2.0 * rng.rand()
            spread = 0.84 + 0.10 * rng.rand() + 0.12 * max(0, -y)
            z = 0.1 + 0.6 * rng.rand()
            parts.append(sph((side * spread, y, z), 0.1, 1.0))
    beard = p.get('beard')
    if beard:
        base = []
        for _ in range(beard):
            ang = (rng.rand() * 2 - 1) * 1.45
            y = -0.1 - 0.95 * rng.rand()
            line = -0.38 - 0.1 * math.cos(ang) if abs(ang) < 1.05 else -0.1
            if y > line:
                continue           # the beard line runs from the sideburns round under the cheeks
            x = 0.7 * math.sin(ang)
            if abs(x) < 0.15 and -0.64 < y < -0.5:
                continue           # leave the mouth free
            base.append((x, y, -0.2 - 0.7 * math.cos(ang)))
        pts, nrm = project(p, base)
        for q, nv in zip(pts, nrm):
            if nv[2] > 0.3 or q[1] < -1.02:
                continue           # only the front and sides of the jaw, not the neck
            parts.append(sph(q + nv * (0.02 + 0.04 * rng.rand()), 0.06, 1.0))
    return 'blob { threshold %.2f\n  %s\n  %s\n}' % (THRESHOLD, '\n  '.join(parts), p['hair_tex'])


def torso(p):
    """Shoulders and chest under a garment texture."""
    obj = sdf_mesh(lambda P: torso_sdf(p, P), (-1.9, -3.6, -0.7), (1.9, -0.85, 1.2), p['cloth'], step=0.03)
    collar = p.get('collar')
    if collar == 'hood':
        obj += '\ntorus { 0.72, 0.2 scale <1,1,0.8> rotate <-20,0,0> translate <0,-1.3,0.32> %s }' % p['cloth']
    return obj


PROPS = {
    'round_glasses': '''
union {
  torus { 0.19, 0.018 rotate x*90 translate <-0.30, 0.06, -0.93> }
  torus { 0.19, 0.018 rotate x*90 translate < 0.30, 0.06, -0.93> }
  cylinder { <-0.11, 0.1, -0.95>, <0.11, 0.1, -0.95>, 0.016 }
  cylinder { <-0.49, 0.08, -0.92>, <-0.84, 0.1, -0.1>, 0.018 }
  cylinder { < 0.49, 0.08, -0.92>, < 0.84, 0.1, -0.1>, 0.018 }
  pigment { rgb 0.08 } finish { specular 0.9 roughness 0.004 metallic reflection 0.2 }
}
disc { <-0.30, 0.06, -0.94>, z, 0.18 pigment { rgbt <1,1,1,0.92> } finish { specular 1 roughness 0.001 reflection 0.08 } }
disc { < 0.30, 0.06, -0.94>, z, 0.18 pigment { rgbt <1,1,1,0.92> } finish { specular 1 roughness 0.001 reflection 0.08 } }
''',
    'square_glasses': '''
union {
  difference { box { <-0.52,-0.07,-0.96>, <-0.08,0.22,-0.92> } box { <-0.49,-0.04,-1>, <-0.11,0.19,-0.9> } }
  difference { box { < 0.08,-0.07,-0.96>, < 0.52,0.22,-0.92> } box { < 0.11,-0.04,-1>, < 0.49,0.19,-0.9> } }
  cylinder { <-0.09, 0.14, -0.94>, <0.09, 0.14, -0.94>, 0.02 }
  cylinder { <-0.51, 0.16, -0.93>, <-0.84, 0.12, -0.1>, 0.02 }
  cylinder { < 0.51, 0.16, -0.93>, < 0.84, 0.12, -0.1>, 0.02 }
  pigment { rgb 0.05 } finish { specular 0.7 roughness 0.01 }
}
''',
    'shades': '''
union {
  sphere { <-0.29, 0.06, -0.80>, 0.2 scale <1,0.7,0.45> translate <0,0,-0.48> }
  sphere { < 0.29, 0.06, -0.80>, 0.2 scale <1,0.7,0.45> translate <0,0,-0.48> }
  cylinder { <-0.1, 0.1, -0.95>, <0.1, 0.1, -0.95>, 0.025 }
  cylinder { <-0.48, 0.1, -0.92>, <-0.84, 0.12, -0.1>, 0.022 }
  cylinder { < 0.48, 0.1, -0.92>, < 0.84, 0.12, -0.1>, 0.022 }
  pigment { rgb 0.02 } finish { specular 1 roughness 0.001 reflection 0.55 metallic }
}
''',
    'headphones': '''
union {
  torus { 1.02, 0.06 rotate z*90 scale <1,1.08,0.55> translate <0,0.25,0.08> clipped_by { plane { -y, -0.05 } } }
  cylinder { <-0.86,-0.02,0.08>, <-1.08,-0.02,0.08>, 0.3 }
  cylinder { < 0.86,-0.02,0.08>, < 1.08,-0.02,0.08>, 0.3 }
  torus { 0.25, 0.06 rotate z*90 translate <-0.9,-0.02,0.08> }
  torus { 0.25, 0.06 rotate z*90 translate < 0.9,-0.02,0.08> }
  pigment { rgb 0.12 } finish { specular 0.6 roughness 0.02 }
}
''',
    'cap': '''
union {
  difference { sphere { <0,0.34,0.08>, 1.0 scale <0.84,0.98,0.99> translate <0,0.06,0> } plane { y, 0.42 } }
  difference {
    cylinder { <0,0.40,0>, <0,0.45,0>, 0.62 scale <1,1,0.8> translate <0,0,-0.85> }
    cylinder { <0,0.3,0.08>, <0,0.6,0.08>, 0.7 scale <1,1,1.1> }
    rotate x*-10
  }
  sphere { <0,1.36,0.08>, 0.07 }
  pigment { rgb 0.78 } finish { diffuse 0.8 specular 0.1 }
}
''',
    'trilby': '''
union {
  difference {
    sphere { <0,0,0>, 1 scale <0.95,0.72,1.02> }
    plane { y, 0 }
    sphere { <0,0.72,-0.1>, 0.25 scale <0.5,0.8,1> }
    translate <0,0.95,0.12>
  }
  cylinder { <0,0.93,0.12>, <0,0.97,0.12>, 1.45 scale <1,1,0.95> rotate <-6,0,0> }
  difference { cylinder { <0,0.97,0.12>, <0,1.15,0.12>, 0.965 } cylinder { <0,0.9,0.12>, <0,1.2,0.12>, 0.9 } pigment { rgb 0.06 } }
  pigment { rgb 0.42 } finish { diffuse 0.7 specular 0.1 roughness 0.1 }
  rotate <-8,0,6> translate <0,-0.08,0>
}
''',
    'beanie_flat': '''
difference {
  sphere { <0,0.34,0.08>, 1.0 scale <0.86,1.0,1.0> translate <0,0.06,0> }
  plane { y, 0.38 }
  texture { pigment { gradient x color_map { [0 rgb <0.1,0.6,0.2>][0.5 rgb <0.1,0.6,0.2>][0.5 rgb <0.08,0.45,0.15>][1 rgb <0.08,0.45,0.15>] } scale 0.08 } normal { bumps 0.3 scale 0.03 } }
}
torus { 0.8, 0.08 scale <1,1,1.1> translate <0,0.44,0.08> pigment { rgb <0.9,0.8,0.1> } }
''',
    'earring': '''
torus { 0.07, 0.015 rotate z*90 translate <-0.88,-0.28,-0.02> pigment { rgb 0.9 } finish { specular 1 roughness 0.001 reflection 0.5 metallic } }
''',
    'beanie': '''
difference {
  sphere { <0,0.34,0.12>, 1.0 scale <0.98,1.13,1.1> translate <0,0.04,0> }
  plane { y, 0.38 }
  texture { pigment { gradient y color_map { [0 rgb 0.55][0.5 rgb 0.55][0.5 rgb 0.45][1 rgb 0.45] } scale 0.09 } normal { bumps 0.3 scale 0.03 } }
}
torus { 0.95, 0.09 scale <1,1,1.1> translate <0,0.44,0.12> pigment { rgb 0.5 } }
sphere { <0,1.58,0.12>, 0.2 pigment { rgb 0.6 } normal { bumps 1 scale 0.02 } }
''',
}


def scene(p, seed, alpha=False):
    """The whole scene text for one person."""
    props = '\n'.join(PROPS[k] for k in p.get('props', []))
    bg = '' if alpha else p['background']
    cam = p.get('camera', (0, -0.3, -8.5))
    look = p.get('look_at', (0, -0.5, 0))
    turn = p.get('turn', (0, -12, 0))
    return '''#version 3.7;
global_settings { assumed_gamma 1.0 max_trace_level 6 }
camera { location %s look_at %s right x*image_width/image_height/%.4f angle %.2f }
light_source { <-6, 7, -8> rgb %.2f area_light <2,0,0>, <0,2,0>, 4, 4 adaptive 1 circular orient }
light_source { < 7, 2, -5> rgb %.2f shadowless }
light_source { < 2, 6, 7> rgb %.2f }
%s
union {
%s
%s
%s
%s
%s
rotate %s
}
''' % (v(cam), v(look), PIXEL_ASPECT, p.get('angle', 24.5), p.get('key', 1.25), p.get('fill', 0.35), p.get('rim', 0.9),
       bg, head_blob(p), eyes(p), hair(p, seed), torso(p), props, v(turn))


def render(p, seed, out_png, width, height, alpha=False, workdir='/tmp'):
    """Render one person single-threaded (so the image is the same every time)."""
    pov = os.path.join(workdir, os.path.basename(out_png).replace('.png', '.pov'))
    with open(pov, 'w') as f:
        f.write(scene(p, seed, alpha))
    cmd = ['povray', '-D', '-V', '+WT1', '+I' + pov, '+O' + out_png, '+FN8',
           '+W%d' % width, '+H%d' % height, '+A0.05', '+AM2', '+R3', '-J']
    if alpha:
        cmd.append('+UA')
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=workdir)
    return out_png
