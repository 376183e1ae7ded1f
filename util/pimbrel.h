#pragma once
// Exports of pimbrel.dll: calendar, debug box and version dialog.

#if defined(_WIN32)
#ifdef PIMBREL_BUILD
#define PIMBREL_API __declspec(dllexport)
#else
#define PIMBREL_API __declspec(dllimport)
#endif
#else
#define PIMBREL_API
#endif

#if defined(_WIN32)
#include <windows.h>
#endif

extern "C" {

// Days of month 1..12 in the given Gregorian year; 0 for any other month.
PIMBREL_API int qorDayNumOfMonth(int year, int month);

#if defined(_WIN32)
// Texts are Shift_JIS (code page 932) on every system, whatever its ANSI
// code page.

// Message box owned by owner with text and the caption "<code>: <system text>"
// of the calling thread's last error; returns the box's result.
PIMBREL_API int qorDebugBox(HWND owner, const char* text);

// Modal about box from dialog template 2118 of module, showing name, version,
// copyright and icon; the texts must stay valid until it returns. True only
// when the dialog could not be created at all.
PIMBREL_API bool qorShowVersionDialog(HINSTANCE module, HWND owner, const char* name,
                                      const char* version, const char* copyright, HICON icon);
#endif
}
