#!/usr/bin/python3
"""Reference data for the encoder tests, from Python's own codecs.

jis.txt:    one line per JIS X 0208 character: Shift_JIS and ISO-2022-JP
            code as hex ("82A0 2422"), from the shift_jis and iso2022_jp codecs.
ibm.txt:    one line per code of the IBM extension block FA40-FC4B: the code,
            then every other code that the cp932 codec decodes to the same
            character ("FBFC EEE0").
base64.txt: one line per case: input bytes as hex, then their base64 from
            the base64 module ("-" for an empty input and output).
"""
import base64
import os
import random
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

lines = []
for row in range(0x21, 0x7F):
    for cell in range(0x21, 0x7F):
        jis = b"\x1b$B" + bytes([row, cell]) + b"\x1b(B"
        try:
            text = jis.decode("iso2022_jp")
        except UnicodeDecodeError:
            continue
        sjis = text.encode("shift_jis")
        assert text.encode("iso2022_jp") == jis
        lines.append("%s %02X%02X\n" % (sjis.hex().upper(), row, cell))
with open(os.path.join(out, "jis.txt.part"), "w") as f:
    f.writelines(lines)
os.replace(os.path.join(out, "jis.txt.part"), os.path.join(out, "jis.txt"))

trails = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))
codes_of = {}
for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
    for trail in trails:
        try:
            char = bytes([lead, trail]).decode("cp932")
        except UnicodeDecodeError:
            continue
        codes_of.setdefault(char, []).append((lead << 8) | trail)
with open(os.path.join(out, "ibm.txt.part"), "w") as f:
    for lead in (0xFA, 0xFB, 0xFC):
        for trail in trails:
            code = (lead << 8) | trail
            if code > 0xFC4B:
                break
            others = [c for c in codes_of[bytes([lead, trail]).decode("cp932")] if c != code]
            f.write(" ".join("%04X" % c for c in [code] + others) + "\n")
os.replace(os.path.join(out, "ibm.txt.part"), os.path.join(out, "ibm.txt"))

rng = random.Random(20261212)
cases = [b""] + [bytes(rng.randint(1, 255) for _ in range(n)) for n in range(1, 64)]
cases += [bytes(rng.randint(1, 255) for _ in range(rng.randint(64, 4096))) for _ in range(32)]
cases.append(bytes(range(1, 256)) * 3)
with open(os.path.join(out, "base64.txt.part"), "w") as f:
    for data in cases:
        f.write("%s %s\n" % (data.hex().upper() or "-", base64.b64encode(data).decode() or "-"))
os.replace(os.path.join(out, "base64.txt.part"), os.path.join(out, "base64.txt"))
