// Both Japanese converters on arbitrary text, with buffers of exactly the
// documented worst-case sizes (ASan catches a byte written past them).
#include "brannet.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> text(data, data + size);
    text.push_back(0);
    size_t n = std::strlen(reinterpret_cast<const char*>(text.data()));

    std::vector<unsigned char> jis(4 * n + 1);
    qornkf_sjis2jis(text.data(), jis.data());
    size_t m = std::strlen(reinterpret_cast<const char*>(jis.data()));

    // Output always ends in ASCII mode (unless the input brought escapes).
    const unsigned char* lastEscape = nullptr;
    bool inputHasEscape = std::memchr(text.data(), 0x1b, n) != nullptr;
    for (size_t i = 0; i + 2 < m; ++i)
        if (jis[i] == 0x1b && jis[i + 2] == 'B' && (jis[i + 1] == '$' || jis[i + 1] == '('))
            lastEscape = &jis[i];
    if (!inputHasEscape && lastEscape != nullptr && lastEscape[1] == '$')
        __builtin_trap();

    std::vector<unsigned char> back(2 * m + 1);
    qornkf_jis2sjis(jis.data(), back.data());

    std::vector<unsigned char> direct(2 * n + 1);
    qornkf_jis2sjis(text.data(), direct.data());
    return 0;
}
