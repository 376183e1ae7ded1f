// Shift_JIS <-> ISO-2022-JP conversion (qornkf_sjis2jis, qornkf_jis2sjis).
#include "brannet.h"

namespace {

const unsigned char ESC = 0x1b;
// Geta mark: stands for a character that has no JIS X 0208 code.
const unsigned GETA_JIS = 0x222e;
const unsigned char GETA_SJIS_LEAD = 0x81;
const unsigned char GETA_SJIS_TRAIL = 0xac;

inline bool isLead(unsigned c)
{
    return c - 0x81u < 0x1fu || c - 0xe0u < 0x1du;  // 0x81-0x9F, 0xE0-0xFC
}

inline bool isTrail(unsigned c)
{
    return c - 0x40u < 0x3fu || c - 0x80u < 0x7du;  // 0x40-0x7E, 0x80-0xFC
}

inline bool isJisByte(unsigned c)
{
    return c - 0x21u < 0x5eu;  // 0x21-0x7E
}

// JIS X 0208 code of a Shift_JIS pair whose first byte is a lead byte, or
// the geta mark when there is none.
inline unsigned sjisToJis(unsigned lead, unsigned trail)
{
    if (!isTrail(trail))
        return GETA_JIS;
    unsigned row = (lead < 0xa0 ? lead - 0x81 : lead - 0xc1) * 0x200;
    unsigned code;
    if (trail >= 0x9f)
        code = row + 0x2200 + (trail - 0x7e);
    else
        code = row + 0x2100 + (trail <= 0x7e ? trail - 0x1f : trail - 0x20);
    // The cell byte is always in range for a trail byte; only the row can
    // leave it (user-defined area and vendor rows).
    return code <= 0x7e7e ? code : GETA_JIS;
}

inline unsigned char* writeEscape(unsigned char* out, unsigned char second)
{
    out[0] = ESC;
    out[1] = second;
    out[2] = 'B';
    return out + 3;
}

}  // namespace

extern "C" void qornkf_sjis2jis(const unsigned char* src, unsigned char* dst)
{
    unsigned char* out = dst;
    bool kanji = false;
    for (;;) {
        unsigned c = *src;
        if (isLead(c)) {
            unsigned trail = src[1];
            if (trail == 0) {
                // A lead byte cut by the terminator is dropped; it would
                // otherwise cost more room than the caller's buffer holds.
                if (kanji) {
                    out = writeEscape(out, '(');
                    kanji = false;
                }
                ++src;
                continue;
            }
            if (!kanji) {
                out = writeEscape(out, '$');
                kanji = true;
            }
            unsigned code = sjisToJis(c, trail);
            out[0] = static_cast<unsigned char>(code >> 8);
            out[1] = static_cast<unsigned char>(code);
            out += 2;
            src += 2;
            if (!isLead(*src)) {
                out = writeEscape(out, '(');
                kanji = false;
            }
        } else if (c == '\r') {
            *out++ = '\n';
            // A lone CR ends a line too; skipping the byte behind it would
            // lose a character or step over the terminator.
            src += src[1] == '\n' ? 2 : 1;
        } else if (c == 0) {
            *out = 0;
            return;
        } else {
            *out++ = static_cast<unsigned char>(c);
            ++src;
        }
    }
}

extern "C" void qornkf_jis2sjis(const unsigned char* src, unsigned char* dst)
{
    const unsigned char* begin = src;
    unsigned char* out = dst;
    bool kanji = false;
    for (;;) {
        unsigned c = *src;
        if (c == ESC && src[1] == '$' && src[2] == 'B') {
            kanji = true;
            src += 3;
        } else if (c == ESC && src[1] == '(' && src[2] == 'B') {
            kanji = false;
            src += 3;
        } else if (kanji && isJisByte(c)) {
            unsigned cell = src[1];
            if (!isJisByte(cell)) {
                // Half a pair: the geta mark, and the byte behind it (the
                // terminator, a line end) is taken as it comes.
                out[0] = GETA_SJIS_LEAD;
                out[1] = GETA_SJIS_TRAIL;
                out += 2;
                ++src;
                continue;
            }
            unsigned trail = (c & 1) ? cell + (cell <= 0x5f ? 0x1f : 0x20) : cell + 0x7e;
            unsigned lead = ((c - 0x21) >> 1) + 0x81;
            if (lead > 0x9f)
                lead += 0x40;
            out[0] = static_cast<unsigned char>(lead);
            out[1] = static_cast<unsigned char>(trail);
            out += 2;
            src += 2;
        } else if (c == '\n') {
            if (src == begin || src[-1] != '\r')
                *out++ = '\r';
            *out++ = '\n';
            ++src;
        } else if (c == 0) {
            *out = 0;
            return;
        } else {
            *out++ = static_cast<unsigned char>(c);
            ++src;
        }
    }
}
