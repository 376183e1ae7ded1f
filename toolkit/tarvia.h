#pragma once
// Export macro of tarvia.dll, the window toolkit.

#if defined(_WIN32)
#ifdef TARVIA_BUILD
#define TARVIA_API __declspec(dllexport)
#else
#define TARVIA_API __declspec(dllimport)
#endif
#else
#define TARVIA_API
#endif

extern "C" {

// The toolkit's allocation counter. Nothing adjusts it, so it stays 0; the
// program's leak check reads it at exit.
TARVIA_API int qorwindow_get_debug_alloc_cnt();
}
