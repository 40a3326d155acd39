"""PCX writer and reader for the one kind of picture the show embeds.

ZSoft PCX version 5, 8 bits per pixel, one plane, run-length encoded, 320 x 200, Xmin = Ymin = 0,
320 bytes per line, runs that end at their row's end, then 0Ch and the 768-byte palette.
"""
import struct

WIDTH, HEIGHT = 320, 200


def encode(pixels, palette_bytes):
    """pixels: HEIGHT rows of WIDTH indices (any sequence of sequences); palette_bytes: 768 bytes."""
    assert len(pixels) == HEIGHT and len(palette_bytes) == 768
    header = struct.pack(
        '<BBBBHHHHHH48sBBHHHH54s',
        0x0A, 5, 1, 8,                 # manufacturer, version, RLE, 8 bits per pixel
        0, 0, WIDTH - 1, HEIGHT - 1,   # Xmin, Ymin, Xmax, Ymax
        320, 200,                      # resolution fields, as a paint program of the day wrote them
        bytes(48),                     # 16-colour palette, unused at 8 bits per pixel
        0, 1, WIDTH, 1,                # reserved, planes, bytes per line, colour palette
        WIDTH, HEIGHT,                 # screen size
        bytes(54))
    assert len(header) == 128
    body = bytearray()
    for row in pixels:
        row = [int(v) for v in row]
        assert len(row) == WIDTH and all(0 <= v <= 255 for v in row)
        x = 0
        while x < WIDTH:
            v = row[x]
            n = 1
            while x + n < WIDTH and n < 63 and row[x + n] == v:
                n += 1
            if n == 1 and v < 0xC0:
                body.append(v)
            else:
                body += bytes((0xC0 | n, v))
            x += n
    return header + bytes(body) + b'\x0c' + bytes(palette_bytes)


def decode(data):
    """(rows of indices, 768 palette bytes) of a picture of the subset; raises on anything else."""
    manu, ver, enc, bpp, xmin, ymin, xmax, ymax = struct.unpack_from('<BBBBHHHH', data, 0)
    planes, bpl = data[65], struct.unpack_from('<H', data, 66)[0]
    if (manu, ver, enc, bpp, xmin, ymin, xmax, ymax, planes, bpl) != \
            (0x0A, 5, 1, 8, 0, 0, WIDTH - 1, HEIGHT - 1, 1, WIDTH):
        raise ValueError('not a 320x200 8-bit single-plane RLE PCX')
    pos = 128
    rows = []
    for _ in range(HEIGHT):
        row = []
        while len(row) < WIDTH:
            b = data[pos]
            pos += 1
            if b >= 0xC0:
                row += [data[pos]] * (b & 0x3F)
                pos += 1
            else:
                row.append(b)
        if len(row) != WIDTH:
            raise ValueError('run passes the end of a row')
        rows.append(row)
    if data[pos] != 0x0C or len(data) != pos + 1 + 768:
        raise ValueError('palette trailer does not follow the pixel data')
    return rows, data[pos + 1:]
