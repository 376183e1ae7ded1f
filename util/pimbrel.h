#pragma once
// Exports of pimbrel.dll: calendar, debug box and version dialog.

#if defined(_WIN32)
#  ifdef PIMBREL_BUILD
#    define PIMBREL_API __declspec(dllexport)
#  else
#    define PIMBREL_API __declspec(dllimport)
#  endif
#else
#  define PIMBREL_API
#endif

extern "C" {

// Days of month 1..12 in the given Gregorian year; 0 for any other month.
PIMBREL_API int qorDayNumOfMonth(int year, int month);

}
