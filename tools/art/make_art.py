#!/usr/bin/python3
"""Generate the show's 29 pictures: assets/IMG_00.pcx .. IMG_28.pcx and a contact sheet.

Usage: /usr/bin/python3 tools/art/make_art.py [--work DIR] [--sheet PNG] [--reuse-renders]
The raytraced busts, skull and cut-outs are rendered with POV-Ray (single-threaded, so the same
scene gives the same image); everything else is drawn here. Same inputs, same bytes.
"""
import argparse
import multiprocessing
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import cards            # noqa: E402
import check            # noqa: E402
import contact          # noqa: E402
import frames           # noqa: E402
import heads            # noqa: E402
import members          # noqa: E402
import palette as P     # noqa: E402
import pcx              # noqa: E402
import portraits        # noqa: E402
import skull            # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))


def _render(job):
    kind, k, out, work = job
    if kind == 'crew':
        heads.render(members.CREW[k], members.CREW[k]['seed'], out, 348, 344, workdir=work)
    elif kind == 'guest':
        heads.render(members.GUESTS[k], members.GUESTS[k]['seed'], out, 600, 640, alpha=True, workdir=work)
    else:
        skull.render(out, 628, 556, work)
    return out


def renders(work, reuse):
    os.makedirs(work, exist_ok=True)
    jobs = [('crew', k, os.path.join(work, 'crew%02d.png' % k), work) for k in members.CREW]
    jobs += [('guest', k, os.path.join(work, 'guest%02d.png' % k), work) for k in members.GUESTS]
    jobs.append(('skull', 17, os.path.join(work, 'skull.png'), work))
    todo = [j for j in jobs if not (reuse and os.path.exists(j[2]))]
    if todo:
        with multiprocessing.Pool(min(len(todo), os.cpu_count() or 1)) as pool:
            pool.map(_render, todo)
    return {(j[0], j[1]): j[2] for j in jobs}


def pictures(work, reuse):
    """{id: (indices 200 x 320, palette in 6-bit levels)} for all 29 pictures."""
    r = renders(work, reuse)
    out = {}
    for k, make in cards.CARDS.items():
        out[k] = (make(), P.MAIN)
    for k in members.CREW:
        out[k] = (portraits.grey_portrait(r[('crew', k)], k), P.MAIN)
    cuts = {k: portraits.guest_cutout(r[('guest', k)]) for k in members.GUESTS}
    gpal = portraits.guest_palette([cuts[0], cuts[1]])
    for k in members.GUESTS:
        out[k] = (portraits.guest_picture(cuts[k], gpal, k), gpal)
    out[17] = (portraits.skull_picture(r[('skull', 17)]), P.MAIN)
    out[19] = (portraits.icon_picture(), P.MAIN)
    out[22] = (frames.img22(), P.MAIN)
    out[25] = (frames.img25(), P.MAIN)
    assert sorted(out) == list(range(29))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--work', default=os.path.join(ROOT, 'build', 'art'), help='folder for renders')
    ap.add_argument('--assets', default=os.path.join(ROOT, 'assets'), help='where the PCX files go')
    ap.add_argument('--sheet', default=os.path.join(ROOT, 'build', 'contact-sheet.png'))
    ap.add_argument('--reuse-renders', action='store_true', help='keep renders already in --work')
    a = ap.parse_args()
    pics = pictures(a.work, a.reuse_renders)
    files = {}
    for k, (idx, pal) in sorted(pics.items()):
        data = pcx.encode(idx.tolist(), P.trailer_bytes(pal))
        files[k] = data
        with open(os.path.join(a.assets, 'IMG_%02d.pcx' % k), 'wb') as f:
            f.write(data)
    problems = check.check_all(files)
    os.makedirs(os.path.dirname(a.sheet), exist_ok=True)
    contact.sheet(files, a.sheet)
    for k in sorted(files):
        print('IMG_%02d  %6d bytes' % (k, len(files[k])))
    print('contact sheet:', a.sheet)
    if problems:
        print('\n'.join(problems))
        sys.exit(1)


if __name__ == '__main__':
    main()
