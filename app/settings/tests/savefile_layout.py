"""Checks "zendrik.dat" against a writer and reader built here from the
documented byte layout, independent of the program's code.

Usage: savefile_layout.py [emulator...] <savefile_tool>
Runs in the folder where it may create its scratch files.
"""
import hashlib
import os
import struct
import subprocess
import sys

TOOL = sys.argv[1:]
HEADER_SIZE = 1128
MAGIC = b"P@llox#Timer"

# Header fields: name, offset, struct format ("s" fields are NUL-padded texts).
HEADER = [
    ("magic", 0, "12s"), ("size", 12, "<i"), ("version", 16, "<i"), ("settingCount", 20, "<i"),
    ("checkInterval", 24, "<i"), ("mailAddress", 28, "128s"), ("userName", 156, "128s"),
    ("smtpServer", 284, "128s"), ("smtpPort", 412, "<i"), ("logLevel", 416, "<i"),
    ("popBeforeSmtp", 420, "<i"), ("popServer", 424, "128s"), ("popPort", 552, "<i"),
    ("popAccount", 556, "20s"), ("popPassword", 576, "20s"), ("lastSaveTime", 596, "<i"),
    ("lastCheck", 600, "<8H"), ("smtpSecurity", 616, "<i"), ("smtpAuth", 620, "<i"),
    ("smtpUser", 624, "128s"), ("oauthProvider", 752, "<i"), ("oauthClientId", 756, "128s"),
    ("oauthTenant", 884, "64s"),
]
# Bytes 948 to 1127 stay zero.

# The extension behind the twentieth record (only a header announcing
# twenty records has one): "ZEXT", version (2), the entries' length n (4),
# the entries, the SHA-256 of all before it. An entry: tag (2), scope (2:
# a setting's index, or 0xFFFF program-wide), length (4), bytes.
EXT_MAGIC = b"ZEXT"
PROGRAM_WIDE = 0xFFFF
# The calendar's tags: days off (bit 0 Saturday, 1 Sunday, 2 the law's
# holidays, 3 12/29-1/3), extra holidays, days that are not, company ranges.
DAYS_OFF, EXTRA, NOT_HOLIDAYS, COMPANY = 1, 2, 3, 4
# A setting's occurrences skipped (kind 1) or sent early (2), under its
# index: date, time (hhmm) and kind, four bytes each, per mark.
MARKS = 6
# The send plan window's size at 96 DPI, program-wide: width, height (4 + 4).
PLAN_WINDOW = 7
DEFAULT_DAYS_OFF = 0x7
LIMITS = {"body": 3072, "to": 256, "cc": 256, "extraText": 256}
STRINGS = ["body", "to", "cc", "extraText"]


def sjis(text):
    return text.encode("cp932")


def plain_header(values):
    raw = bytearray(HEADER_SIZE)
    for name, offset, fmt in HEADER:
        value = values[name]
        if fmt.endswith("s"):
            size = int(fmt[:-1])
            assert len(value) <= size
            raw[offset:offset + len(value)] = value
        elif fmt == "<8H":
            struct.pack_into(fmt, raw, offset, *value)
        else:
            struct.pack_into(fmt, raw, offset, value)
    return bytes(raw)


def scramble(plain):
    return bytes((~(b + i)) & 0xFF for i, b in enumerate(plain))


def unscramble(stored):
    return bytes(((~s) - i) & 0xFF for i, s in enumerate(stored))


def invert(data):
    return bytes((~b) & 0xFF for b in data)


def encode_record(r):
    fixed = struct.pack("<IiiiI12iIII", r["flags"], r["operation"], r["startDate"], r["endDate"],
                        r["timeMask"], *r["sendTimes"], r["monthMask"], r["weekMask"], r["dayMask"])
    fixed += r["name"].ljust(32, b"\0")
    fixed += struct.pack("<iii", r["holidayRule"], r["everyWeeks"], r["lateLimitMinutes"]) + bytes(116)
    assert len(fixed) == 240
    out = fixed + r["subject"].ljust(50, b"\0")
    for key in STRINGS:
        text = r[key]
        if text is None:
            out += struct.pack("<I", 0)
        else:
            out += struct.pack("<I", len(text) + 1) + text + b"\0"
    return invert(out)


def decode_record(data, pos):
    """One record from stored bytes at pos: (fields, next pos)."""
    def take(n):
        nonlocal pos
        chunk = data[pos:pos + n]
        if len(chunk) != n:
            raise ValueError("record cut off")
        pos += n
        return invert(chunk)

    fixed = take(240)
    values = struct.unpack_from("<IiiiI12iIII", fixed)
    r = {"flags": values[0], "operation": values[1], "startDate": values[2], "endDate": values[3],
         "timeMask": values[4], "sendTimes": list(values[5:17]), "monthMask": values[17],
         "weekMask": values[18], "dayMask": values[19],
         "name": fixed[80:112].split(b"\0")[0]}
    r["holidayRule"], r["everyWeeks"], r["lateLimitMinutes"] = struct.unpack_from("<iii", fixed, 112)
    assert fixed[124:240] == bytes(116), "reserved bytes of a record are zero"
    r["subject"] = take(50).split(b"\0")[0]
    for key in STRINGS:
        (length,) = struct.unpack("<I", take(4))
        if length == 0:
            r[key] = None
            continue
        assert length <= LIMITS[key], (key, length)
        text = take(length)
        assert text[-1] == 0, key
        r[key] = text[:-1].split(b"\0")[0]
    return r, pos


def ext_entry(tag, scope, body):
    return struct.pack("<HHI", tag, scope, len(body)) + body


def ext_section(entries, version=1):
    head = EXT_MAGIC + struct.pack("<HI", version, len(entries)) + entries
    return head + hashlib.sha256(head).digest()


def encode_calendar(days_off, extra, not_holidays, company):
    """The calendar's entries as written: each left out while default."""
    out = b""
    if days_off != DEFAULT_DAYS_OFF:
        out += ext_entry(DAYS_OFF, PROGRAM_WIDE, struct.pack("<I", days_off))
    if extra:
        out += ext_entry(EXTRA, PROGRAM_WIDE, struct.pack("<%di" % len(extra), *extra))
    if not_holidays:
        out += ext_entry(NOT_HOLIDAYS, PROGRAM_WIDE, struct.pack("<%di" % len(not_holidays), *not_holidays))
    if company:
        flat = [d for r in company for d in r]
        out += ext_entry(COMPANY, PROGRAM_WIDE, struct.pack("<%di" % len(flat), *flat))
    return out


def decode_section(data):
    """Entries of a section as (tag, scope, body), checking its frame."""
    assert data[:4] == EXT_MAGIC
    version, length = struct.unpack_from("<HI", data, 4)
    assert version == 1 and len(data) == 10 + length + 32, (version, length, len(data))
    assert hashlib.sha256(data[:10 + length]).digest() == data[10 + length:], "seal"
    entries, pos = [], 10
    while pos < 10 + length:
        tag, scope, size = struct.unpack_from("<HHI", data, pos)
        entries.append((tag, scope, data[pos + 8:pos + 8 + size]))
        pos += 8 + size
    assert pos == 10 + length
    return entries


def default_record():
    return {"flags": 0, "operation": 0, "startDate": 20000101, "endDate": 30000101, "timeMask": 1,
            "sendTimes": [0] * 12, "monthMask": 0, "weekMask": 0, "dayMask": 0, "name": b"",
            "subject": b"", "body": b"", "to": b"", "cc": b"", "extraText": b"", "holidayRule": 0,
            "everyWeeks": 0, "lateLimitMinutes": 0}


def run(*args):
    done = subprocess.run(TOOL + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    out = done.stdout.decode("ascii", "replace").replace("\r", "")
    if done.returncode != 0:
        sys.exit("savefile_tool %s failed (%d):\n%s%s" % (" ".join(args), done.returncode, out,
                                                          done.stderr.decode("utf-8", "replace")))
    return out.splitlines()


def hexed(text):
    if text is None:
        return "absent"
    return text.hex() or "="


def dump_line(index, r):
    fields = [index, r["flags"], r["operation"], r["startDate"], r["endDate"], r["timeMask"]]
    fields += r["sendTimes"] + [r["monthMask"], r["weekMask"], r["dayMask"]]
    fields += [r["holidayRule"], r["everyWeeks"], r["lateLimitMinutes"]]
    fields += [hexed(r["name"]), hexed(r["subject"])] + [hexed(r[k]) for k in STRINGS]
    return "slot " + " ".join(str(f) for f in fields)


def check_extension(header):
    twenty = dict(header, settingCount=20, popServer=b"p" * 127, smtpUser=b"u" * 127,
                  oauthClientId=b"c" * 127, oauthTenant=b"t" * 63)
    records = scramble(plain_header(twenty)) + b"".join(encode_record(default_record()) for _ in range(20))
    later = ext_entry(9, 4, b"abc") + ext_entry(10, PROGRAM_WIDE, b"")
    calendar = encode_calendar(0xE, [20270503, 20271231], [20300101], [(20270810, 20270816),
                                                                        (20271120, 20271120)])
    marks = (ext_entry(MARKS, 3, struct.pack("<iiIiiI", 20271231, 930, 1, 20280101, 0, 2)) +
             ext_entry(MARKS, 19, struct.pack("<iiI", 20270105, 2359, 1)))
    marks += ext_entry(PLAN_WINDOW, PROGRAM_WIDE, struct.pack("<ii", 880, 540))
    with open("layout_in.dat", "wb") as f:
        f.write(records + ext_section(calendar + marks + later))
    lines = run("dump", "layout_in.dat")
    assert lines[0] == "load 0", lines[0]
    assert lines[24] == ("calendar 0 1 1 1 extra 20270503 20271231 not 20300101 "
                         "company 20270810-20270816 20271120-20271120"), lines[24]
    assert lines[25] == "marks 3:20271231:930:1 3:20280101:0:2 19:20270105:2359:1", lines[25]
    assert lines[26] == "planwindow 880 540", lines[26]
    assert not [line for line in lines if line.startswith("box")], lines

    # Saved again: the records as they were, then the same section, the
    # entries of tags it does not know included.
    for command in [("resave", "layout_in.dat", "layout_out.dat"), ("saveprofile", "layout_out.dat", "300")]:
        run(*command)
        with open("layout_out.dat", "rb") as f:
            written = f.read()
        assert written[HEADER_SIZE:HEADER_SIZE + 20 * 310] == records[HEADER_SIZE:], command
        section = written[HEADER_SIZE + 20 * 310:]
        assert section == ext_section(calendar + marks + later), command
        assert decode_section(section)[-2:] == [(9, 4, b"abc"), (10, PROGRAM_WIDE, b"")]

    # A damaged section: the records load, one box says so, and the file
    # saved next ends after the twentieth record.
    good = ext_section(calendar)
    for tail in [good[:-1], good[:20] + bytes([good[20] ^ 1]) + good[21:], b"\xAA" * 50,
                 ext_section(calendar, version=2)]:
        with open("layout_in.dat", "wb") as f:
            f.write(records + tail)
        lines = run("resave", "layout_in.dat", "layout_out.dat")
        assert lines[0] == "load 0" and len([line for line in lines if line.startswith("box")]) == 1, lines
        with open("layout_out.dat", "rb") as f:
            assert f.read() == records


def main():
    header = {
        "magic": MAGIC, "size": 1128, "version": 0x00100000, "settingCount": 3, "checkInterval": 300,
        "mailAddress": b"sender@example.com", "userName": sjis("山田 太郎"), "smtpServer": b"127.0.0.1",
        "smtpPort": 2525, "logLevel": 9, "popBeforeSmtp": 0, "popServer": b"p" * 128, "popPort": 110,
        "popAccount": b"acct", "popPassword": b"secret", "lastSaveTime": 930,
        "lastCheck": (2005, 6, 3, 1, 9, 30, 15, 250),
        "smtpSecurity": 1, "smtpAuth": 1, "smtpUser": b"u" * 128,
        "oauthProvider": 2, "oauthClientId": b"c" * 128, "oauthTenant": b"t" * 64,
    }
    first = dict(default_record(), flags=0x000F0003, operation=2, startDate=20050601, endDate=20051231,
                 timeMask=0x801, sendTimes=[930, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2359], monthMask=0xFFF,
                 weekMask=0x41, dayMask=0x80000001, name=sjis("会議室の予約"), subject=b"S" * 50,
                 body=sjis("本文\r\n二行目"), to=b"a@example.com", cc=None, extraText=b"",
                 holidayRule=2, everyWeeks=3, lateLimitMinutes=90)
    # Out-of-range values stay as stored.
    second = dict(default_record(), flags=1, name=b"n" * 31, subject=b"s" * 49, holidayRule=-1,
                  everyWeeks=9, lateLimitMinutes=-5,
                  body=b"b" * 3071, to=b"t" * 255, cc=b"c" * 255, extraText=b"e" * 255)
    third = dict(default_record(), body=None, to=None, cc=b"", extraText=None)
    records = [first, second, third]
    original = scramble(plain_header(header)) + b"".join(encode_record(r) for r in records) + b"\xAA" * 50

    # What the program must make of it: ownership bits cleared, a subject
    # without NUL bounded to its field, the last byte of text fields NUL,
    # and default records behind the three.
    loaded = [dict(first, flags=3, subject=b"S" * 49), second, third] + [default_record()] * 17
    loaded_header = dict(header, popServer=b"p" * 127, smtpUser=b"u" * 127, oauthClientId=b"c" * 127,
                         oauthTenant=b"t" * 63)

    with open("layout_in.dat", "wb") as f:
        f.write(original)
    lines = run("dump", "layout_in.dat")
    assert lines[0] == "load 0", lines[0]
    profile = dict(item.split("=") for item in lines[1].split()[1:])
    for key in ["size", "version", "settingCount", "checkInterval", "smtpPort", "logLevel", "popBeforeSmtp",
                "popPort", "lastSaveTime", "smtpSecurity", "smtpAuth", "oauthProvider"]:
        assert int(profile[key]) == loaded_header[key], (key, profile[key])
    texts = lines[2].split()[1:]
    expected_texts = [loaded_header[k].hex() or "=" for k in
                      ["mailAddress", "userName", "smtpServer", "popServer", "popAccount", "popPassword",
                       "smtpUser", "oauthClientId", "oauthTenant"]]
    assert texts == expected_texts, (texts, expected_texts)
    assert lines[3] == "lastCheck " + " ".join(str(v) for v in header["lastCheck"]), lines[3]
    for i, r in enumerate(loaded):
        assert lines[4 + i] == dump_line(i, r), "slot %d:\n%s\n%s" % (i, lines[4 + i], dump_line(i, r))
    # Bytes behind fewer than twenty records are no extension: the defaults,
    # and nothing told.
    assert lines[24] == "calendar 1 1 1 0 extra not company", lines[24]
    assert lines[25] == "marks", lines[25]
    assert lines[26] == "planwindow 0 0", lines[26]
    assert not [line for line in lines if line.startswith("box")], lines

    # Writing: the header as loaded (its count now twenty, as many as
    # follow), then twenty records, nothing else.
    if os.path.exists("layout_out.dat"):
        os.remove("layout_out.dat")
    run("resave", "layout_in.dat", "layout_out.dat")
    with open("layout_out.dat", "rb") as f:
        written = f.read()
    assert unscramble(written[:HEADER_SIZE]) == plain_header(dict(loaded_header, settingCount=20)), \
        "header written"
    pos = HEADER_SIZE
    for i, expected in enumerate(loaded):
        record, pos = decode_record(written, pos)
        assert record == expected, "record %d: %r != %r" % (i, record, expected)
    assert pos == len(written), "bytes after the twentieth record"
    assert written[HEADER_SIZE:] == b"".join(encode_record(r) for r in loaded), "record bytes"
    assert not os.path.exists("layout_out.dat.new")

    # The header saved after a load: the loaded records stay byte for byte.
    run("saveprofile", "layout_out.dat", "444")
    with open("layout_out.dat", "rb") as f:
        rewritten = f.read()
    plain = unscramble(rewritten[:HEADER_SIZE])
    assert plain[:12] == MAGIC and struct.unpack_from("<i", plain, 24)[0] == 444
    assert rewritten[HEADER_SIZE:] == written[HEADER_SIZE:]

    # A file of an earlier version (zeros after lastCheck) loads as plain SMTP
    # without a login; choices this program does not know read as none too,
    # and are saved as such.
    for security, auth, user, provider in [(0, 0, b"", 0), (2, 0, b"", 1), (3, 1, b"x", 3), (-1, 2, b"x", 2),
                                           (1, 0x100, b"y", -1), (1, 3, b"z", 0x102)]:
        odd = dict(header, settingCount=0, smtpSecurity=security, smtpAuth=auth, smtpUser=user,
                   oauthProvider=provider, oauthClientId=b"id", oauthTenant=b"")
        with open("layout_in.dat", "wb") as f:
            f.write(scramble(plain_header(odd)))
        lines = run("dump", "layout_in.dat")
        profile = dict(item.split("=") for item in lines[1].split()[1:])
        expect_security = security if security in (0, 1, 2) else 0
        expect_auth = auth if auth in (0, 1, 2) else 0
        expect_provider = provider if provider in (0, 1, 2) else 0
        assert (int(profile["smtpSecurity"]), int(profile["smtpAuth"]), int(profile["oauthProvider"])) == \
            (expect_security, expect_auth, expect_provider), (security, auth, provider, profile)
        assert lines[2].split()[7] == (user.hex() or "="), lines[2]
        run("resave", "layout_in.dat", "layout_out.dat")
        with open("layout_out.dat", "rb") as f:
            plain = unscramble(f.read()[:HEADER_SIZE])
        assert plain == plain_header(dict(odd, popServer=b"p" * 127, settingCount=20,
                                          smtpSecurity=expect_security, smtpAuth=expect_auth,
                                          oauthProvider=expect_provider)), \
            "header of %r written" % ((security, auth),)

    check_extension(header)

    for name in ["layout_in.dat", "layout_out.dat"]:
        os.remove(name)
    print("save file layout: ok")


if __name__ == "__main__":
    main()
