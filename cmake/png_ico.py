"""Packs PNG pictures into one Windows icon file (an ICO whose entries are
the PNGs themselves, which Windows Vista and later read).
Usage: png_ico.py OUT.ico IN.png..."""
import struct
import sys

out, pictures = sys.argv[1], [open(p, "rb").read() for p in sys.argv[2:]]
header = struct.pack("<HHH", 0, 1, len(pictures))
offset = len(header) + 16 * len(pictures)
entries, data = b"", b""
for png in pictures:
    width, height = struct.unpack(">II", png[16:24])  # the IHDR chunk
    entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), offset + len(data))
    data += png
with open(out, "wb") as f:
    f.write(header + entries + data)
