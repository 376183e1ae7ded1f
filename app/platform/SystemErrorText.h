#pragma once
#include <string>

// The system's text for a Win32 error code, as the user should read it,
// followed by the code: "<text> (5)", or "エラー 5" when the system has none.
std::string systemErrorText(unsigned long code);
