"""The emblem: a raytraced skull over crossed bones, grey, on a transparent ground.

Modelled as signed distances (heads.py's primitives), meshed and rendered by POV-Ray with alpha.
"""
import os
import subprocess

import numpy as np

import heads as Hd
from heads import _ell, _cap, _smin, _ssub


def skull_sdf(P):
    f = _ell(P, (0, 0.35, 0.15), (0.82, 0.85, 0.95))                      # vault
    f = _smin(f, _ell(P, (0, -0.25, -0.35), (0.62, 0.45, 0.55)), 0.25)    # face
    for sx in (-1, 1):
        f = _smin(f, _ell(P, (sx * 0.5, -0.2, -0.45), (0.2, 0.14, 0.25)), 0.12)  # cheekbones
    f = _smin(f, _ell(P, (0, -0.72, -0.5), (0.36, 0.14, 0.32)), 0.2)     # upper jaw and teeth
    f = _smin(f, _ell(P, (0, -0.97, -0.4), (0.3, 0.13, 0.32)), 0.2)    # lower jaw
    for sx in (-1, 1):
        f = _ssub(f, _ell(P, (sx * 0.3, -0.08, -0.75), (0.23, 0.21, 0.45)), 0.05)  # eye sockets
    f = _ssub(f, _ell(P, (0, -0.43, -0.8), (0.1, 0.15, 0.4)), 0.03)   # nose hole
    for k in range(-3, 4):                                                 # gaps between the teeth
        x = k * 0.085
        f = _ssub(f, _cap(P, (x, -0.62, -1.0), (x * 1.05, -1.08, -0.85), 0.02), 0.01)
    f = _ssub(f, _cap(P, (-0.4, -0.85, -1.0), (0.4, -0.85, -1.0), 0.035), 0.02)  # the bite
    return f


def bone_sdf(P, a, b):
    f = _cap(P, a, b, 0.09)
    for end, other in ((a, b), (b, a)):
        d = np.array(end) - np.array(other)
        d /= np.linalg.norm(d)
        perp = np.array([-d[1], d[0], 0.0])
        for s in (-1, 1):
            c = np.array(end) + perp * 0.1 * s + d * 0.02
            f = _smin(f, _ell(P, tuple(c), (0.13, 0.13, 0.12)), 0.06)
    return f


def scene():
    bone = 'texture { pigment { rgb <0.88,0.86,0.8> } normal { granite 0.05 scale 0.2 } finish { diffuse 0.8 specular 0.3 roughness 0.03 } }'
    sk = Hd.sdf_mesh(skull_sdf, (-1, -1.2, -1.15), (1, 1.25, 1.15), bone, step=0.014)
    b1 = Hd.sdf_mesh(lambda P: _smin(bone_sdf(P, (-1.55, -1.35, 0.3), (1.55, 0.95, 0.3)),
                                    bone_sdf(P, (1.55, -1.35, 0.3), (-1.55, 0.95, 0.3)), 0.05),
                     (-1.8, -1.6, 0.0), (1.8, 1.2, 0.6), bone, step=0.014)
    return '''#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { orthographic location <0, 0, -10> look_at <0, -0.2, 0> right x*3.9 up y*3.45*%.4f }
light_source { <-5, 6, -8> rgb 1.2 area_light <1.5,0,0>, <0,1.5,0>, 4, 4 adaptive 1 circular orient }
light_source { <6, -2, -6> rgb 0.35 shadowless }
union { %s rotate <8, 0, 0> }
%s
''' % (Hd.PIXEL_ASPECT, sk, b1)


def render(out_png, width, height, workdir):
    pov = os.path.join(workdir, 'skull.pov')
    with open(pov, 'w') as f:
        f.write(scene())
    subprocess.run(['povray', '-D', '-V', '+WT1', '+I' + pov, '+O' + out_png, '+FN8', '+UA',
                    '+W%d' % width, '+H%d' % height, '+A0.05', '+AM2', '+R3', '-J'],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=workdir)
    return out_png
