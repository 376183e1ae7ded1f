"""Writes and reads zendrik.dat byte by byte from its documented layout,
independently of the program's own code."""

import hashlib
import struct

PROFILE_SIZE = 1128
MAGIC = b"P@llox#Timer"


def _text(value, size):
    raw = value.encode("cp932") if isinstance(value, str) else value
    return raw[: size - 1].ljust(size, b"\0")


def profile(mail_address="", user_name="", smtp_server="", smtp_port=25,
            check_interval=50, log_level=0, last_check=(0,) * 8,
            version=0x00100000, setting_count=20, magic=MAGIC,
            smtp_security=0, smtp_auth=0, smtp_user="", oauth_provider=0, oauth_client_id="",
            oauth_tenant="", retry_failed=0):
    head = magic + struct.pack("<iiii", PROFILE_SIZE, version, setting_count, check_interval)
    head += _text(mail_address, 128) + _text(user_name, 128) + _text(smtp_server, 128)
    head += struct.pack("<iii", smtp_port, log_level, 0)
    head += _text("", 128) + struct.pack("<i", 110) + _text("", 20) + _text("", 20)
    head += struct.pack("<i", 0) + struct.pack("<8H", *last_check)
    head += struct.pack("<ii", smtp_security, smtp_auth) + _text(smtp_user, 128)
    head += struct.pack("<i", oauth_provider) + _text(oauth_client_id, 128) + _text(oauth_tenant, 64)
    head += struct.pack("<i", retry_failed) + bytes(176)
    assert len(head) == PROFILE_SIZE
    return head


def scramble(plain):
    return bytes((~(b + i)) & 0xFF for i, b in enumerate(plain))


def unscramble(stored):
    return bytes(((~s & 0xFF) - i) & 0xFF for i, s in enumerate(stored))


def _string(value):
    raw = value.encode("cp932") if isinstance(value, str) else value
    raw += b"\0"
    return struct.pack("<I", len(raw)) + raw


def record(enabled=False, send_unsent=False, operation=0, start=20000101, end=30000101,
           send_time=0, month_mask=0, week_mask=0, day_mask=0, name="", subject="",
           body="", to="", cc="", bcc=""):
    flags = (1 if enabled else 0) | (2 if send_unsent else 0)
    times = [send_time] + [0] * 11
    fixed = struct.pack("<Iiiii", flags, operation, start, end, 1)
    fixed += struct.pack("<12i", *times) + struct.pack("<III", month_mask, week_mask, day_mask)
    fixed += _text(name, 32) + bytes(128)
    plain = fixed + _text(subject, 50) + _string(body) + _string(to) + _string(cc) + _string(bcc)
    return bytes(~b & 0xFF for b in plain)


def extension(attachments):
    """The section behind the twenty records: {setting index: [path, ...]},
    paths stored in UTF-8."""
    entries = b""
    for index, paths in sorted(attachments.items()):
        body = b"".join(struct.pack("<I", len(p.encode("utf-8"))) + p.encode("utf-8")
                        for p in paths)
        entries += struct.pack("<HHI", 5, index, len(body)) + body
    section = b"ZEXT" + struct.pack("<HI", 1, len(entries)) + entries
    return section + hashlib.sha256(section).digest()


def save_file(head, records, attachments=None):
    data = scramble(head) + b"".join(records)
    return data + extension(attachments) if attachments else data


def read_profile(data):
    plain = unscramble(data[:PROFILE_SIZE])
    fields = {
        "magic": plain[:12],
        "size": struct.unpack_from("<i", plain, 12)[0],
        "version": struct.unpack_from("<i", plain, 16)[0],
        "settingCount": struct.unpack_from("<i", plain, 20)[0],
        "checkInterval": struct.unpack_from("<i", plain, 24)[0],
        "mailAddress": plain[28:156].split(b"\0")[0],
        "smtpServer": plain[284:412].split(b"\0")[0],
        "smtpPort": struct.unpack_from("<i", plain, 412)[0],
        "logLevel": struct.unpack_from("<i", plain, 416)[0],
        "lastCheck": struct.unpack_from("<8H", plain, 600),
        "smtpSecurity": struct.unpack_from("<i", plain, 616)[0],
        "smtpAuth": struct.unpack_from("<i", plain, 620)[0],
        "smtpUser": plain[624:752].split(b"\0")[0],
        "reserved": plain[752:],
        "oauthProvider": struct.unpack_from("<i", plain, 752)[0],
        "oauthClientId": plain[756:884].split(b"\0")[0],
        "oauthTenant": plain[884:948].split(b"\0")[0],
        "retryFailed": struct.unpack_from("<i", plain, 948)[0],
    }
    return fields


def read_records(data, count):
    """Decodes count records behind the header: (flags, name, subject, to)."""
    pos = PROFILE_SIZE
    out = []
    for _ in range(count):
        plain = bytes(~b & 0xFF for b in data[pos:pos + 290])
        flags = struct.unpack_from("<I", plain, 0)[0]
        name = plain[80:112].split(b"\0")[0]
        subject = plain[240:290].split(b"\0")[0]
        pos += 290
        strings = []
        for _ in range(4):
            (length,) = struct.unpack("<I", bytes(~b & 0xFF for b in data[pos:pos + 4]))
            pos += 4
            strings.append(bytes(~b & 0xFF for b in data[pos:pos + length]).split(b"\0")[0])
            pos += length
        out.append({"flags": flags, "name": name, "subject": subject,
                    "body": strings[0], "to": strings[1], "cc": strings[2]})
    return out
