"""The people in the portraits: seven crew members (greyscale) and two guests (colour cut-outs).

Each entry gives the bust's proportions, hair, clothes, props and backdrop for heads.py, and the
render's seed; the crew's name labels are in labels.py, paired as the show pairs them.
"""

def skin(r, g, b, spec=0.12):
    return ('texture { pigment { rgb <%.2f,%.2f,%.2f> } normal { bumps 0.04 scale 0.02 } '
            'finish { diffuse 0.75 specular %.2f roughness 0.04 } }' % (r, g, b, spec))


def matte(r, g, b, bump=0.0, scale=0.05):
    n = ' normal { bumps %.2f scale %.3f }' % (bump, scale) if bump else ''
    return 'texture { pigment { rgb <%.2f,%.2f,%.2f> }%s finish { diffuse 0.8 } }' % (r, g, b, n)


def shiny(r, g, b):
    return ('texture { pigment { rgb <%.2f,%.2f,%.2f> } finish { diffuse 0.6 specular 0.7 roughness 0.01 '
            'reflection 0.08 } }' % (r, g, b))


HAIR = 'texture { pigment { rgb <%.2f,%.2f,%.2f> } normal { wrinkles 0.6 scale 0.05 } finish { specular 0.35 roughness 0.03 } }'

BACKDROPS = {
    'checker': 'plane { z, 3 pigment { checker rgb 0.22 rgb 0.62 scale 0.9 } finish { diffuse 0.9 } }',
    'spot': ('plane { z, 3 pigment { rgb 0.55 } finish { diffuse 0.9 } }\n'
             'light_source { <0, 1, -2> rgb 1.2 spotlight point_at <1.4, 1.2, 3> radius 14 falloff 26 }'),
    'brick': ('plane { z, 2.6 pigment { brick rgb 0.3 rgb 0.62 brick_size <0.9, 0.36, 0.5> mortar 0.05 } '
              'normal { granite 0.2 scale 0.3 } finish { diffuse 0.9 } }'),
    'blinds': ('plane { z, 3 pigment { gradient y color_map { [0 rgb 0.75] [0.55 rgb 0.75] [0.6 rgb 0.25] [1 rgb 0.3] } '
               'scale 0.5 rotate z*8 } finish { diffuse 0.9 } }'),
    'wood': ('plane { z, 2.6 pigment { wood turbulence 0.08 color_map { [0 rgb 0.55] [0.7 rgb 0.42] [1 rgb 0.25] } '
             'scale 0.35 rotate x*90 rotate z*2 } finish { diffuse 0.85 specular 0.2 } }'),
    'spheres': ('plane { z, 4 pigment { gradient y color_map { [0 rgb 0.15] [1 rgb 0.7] } scale 6 translate -y*3 } }\n'
                'sphere { <-2.3, 0.9, 1.8>, 0.7 pigment { rgb 0.3 } finish { reflection 0.6 specular 1 roughness 0.002 } }\n'
                'sphere { < 2.4, -0.2, 2.2>, 0.9 pigment { rgb 0.3 } finish { reflection 0.6 specular 1 roughness 0.002 } }\n'
                'sphere { < 1.6, 1.7, 3.2>, 0.45 pigment { rgb 0.3 } finish { reflection 0.6 specular 1 roughness 0.002 } }\n'
                'plane { y, -3.2 pigment { checker rgb 0.1 rgb 0.8 scale 1 } finish { reflection 0.2 } }'),
    'granite': ('plane { z, 3 pigment { granite color_map { [0 rgb 0.35] [0.5 rgb 0.55] [1 rgb 0.75] } scale 2 } '
                'finish { diffuse 0.9 } }'),
}

CREW = {
    23: dict(name='KAZOOT', seed=23, skin=skin(0.86, 0.72, 0.62), hair='short', hair_tex=HAIR % (0.18, 0.14, 0.1),
             cloth=matte(0.55, 0.55, 0.6, 0.2), collar='crew', props=['round_glasses'],
             background=BACKDROPS['checker'], turn=(0, -14, 0)),
    21: dict(name='MOLLUX', seed=21, skin=skin(0.8, 0.66, 0.55), hair='long', hair_tex=HAIR % (0.12, 0.1, 0.08),
             cloth=matte(0.18, 0.18, 0.2, 0.3), collar='hood', props=['headphones'], fringe=0.7,
             background=BACKDROPS['spot'], turn=(4, 12, 0), jaw=0.95),
    20: dict(name='GRIMTOAD', seed=20, skin=skin(0.88, 0.76, 0.66), hair='mohawk', hair_tex=HAIR % (0.1, 0.1, 0.1),
             cloth=shiny(0.12, 0.12, 0.12), collar=None, props=['earring'], beard=1400, jaw=1.08, nose=1.15,
             background=BACKDROPS['brick'], turn=(0, -18, 0), look_at=(0, -0.3, 0)),
    26: dict(name='ZEB', seed=26, skin=skin(0.9, 0.78, 0.7), hair='short', hair_tex=HAIR % (0.55, 0.45, 0.3),
             cloth=matte(0.8, 0.8, 0.8, 0.1), collar='crew', props=['cap'], fringe=1.1, hair_below=0.45, jaw=0.92, nose=0.9,
             background=BACKDROPS['blinds'], turn=(-3, 8, 0), look=(0.15, 0.05)),
    24: dict(name='TRILBY', seed=24, skin=skin(0.84, 0.7, 0.6), hair='short', hair_tex=HAIR % (0.3, 0.22, 0.15),
             cloth=matte(0.35, 0.32, 0.3, 0.4), collar='crew', props=['trilby'], beard=900, hair_below=0.95,
             background=BACKDROPS['wood'], turn=(0, -22, 0), look=(0.25, 0.0), look_at=(0, -0.35, 0)),
    27: dict(name='QUENCH', seed=27, skin=skin(0.82, 0.68, 0.58, 0.25), hair='slick', hair_tex=HAIR % (0.05, 0.05, 0.05),
             cloth=shiny(0.5, 0.5, 0.55), collar=None, props=['shades'], fringe=0.85,
             background=BACKDROPS['spheres'], turn=(0, 16, 0)),
    28: dict(name='SPLINTER', seed=28, skin=skin(0.7, 0.55, 0.45), hair='curly', hair_tex=HAIR % (0.08, 0.07, 0.06),
             cloth=matte(0.62, 0.6, 0.55, 0.5, 0.08), collar='crew', props=['square_glasses'], fringe=0.85,
             background=BACKDROPS['granite'], turn=(2, -6, 0), jaw=1.02),
}

GUESTS = {
    0: dict(name='guest one', seed=100, skin=skin(0.9, 0.7, 0.6), hair='curly', hair_tex=HAIR % (0.95, 0.3, 0.6),
            cloth=matte(0.1, 0.6, 0.6, 0.3), collar=None, props=['shades'], fringe=0.8, jaw=0.9, nose=0.85,
            shoulders=1.3, turn=(0, -15, 0), camera=(0, -0.34, -8.5), look_at=(0, -0.34, 0), angle=25.97),
    1: dict(name='guest two', seed=101, skin=skin(0.72, 0.5, 0.36), hair='short', hair_tex=HAIR % (0.8, 0.35, 0.1),
            cloth=matte(0.85, 0.15, 0.1, 0.3), collar='hood', props=['beanie_flat', 'round_glasses'], beard=1400,
            hair_below=0.45, shoulders=1.3, turn=(0, 15, 0), camera=(0, -0.34, -8.5), look_at=(0, -0.34, 0),
            angle=25.97),
}
