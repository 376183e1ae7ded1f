#pragma once
// Exports of brannet.dll: Japanese text and base64 encoders, socket, SMTP client.

#if defined(_WIN32)
#ifdef BRANNET_BUILD
#define BRANNET_API __declspec(dllexport)
#else
#define BRANNET_API __declspec(dllimport)
#endif
#else
#define BRANNET_API
#endif

// Every encoder reads a NUL-terminated string and writes a NUL-terminated
// result into a buffer the caller owns (n = input length in bytes):
//   qornkf_sjis2jis        4 * n + 1
//   qornkf_jis2sjis        2 * n + 1
//   qorbase64_encode       4 * ceil(n / 3) + 1
//   qorbase64_decode       3 * n / 4 + 1
//   qorsmtp_base64_encode  4 * ceil(n / 3) + 19
extern "C" {

// Shift_JIS to ISO-2022-JP; CR LF becomes LF.
BRANNET_API void qornkf_sjis2jis(const unsigned char* src, unsigned char* dst);
// ISO-2022-JP to Shift_JIS; a lone LF becomes CR LF.
BRANNET_API void qornkf_jis2sjis(const unsigned char* src, unsigned char* dst);
// Standard base64 alphabet with padding, no line breaks.
BRANNET_API void qorbase64_encode(const char* src, char* dst);
BRANNET_API void qorbase64_decode(const char* src, char* dst);
// "=?ISO-2022-JP?B?" + base64 of src + "?=", never split.
BRANNET_API void qorsmtp_base64_encode(const char* src, char* dst);
}
