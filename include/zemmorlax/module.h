#ifndef ZEMMORLAX_MODULE_H
#define ZEMMORLAX_MODULE_H

#include <zemmorlax/export.h>

// The loader's types, declared here rather than through <windows.h>, whose
// macros (GetMessage, for one) would rename the library's own members in
// whatever includes this. Each typedef matches the system's, so including
// <windows.h> as well is fine.
typedef int BOOL;
typedef unsigned long DWORD;
typedef void* LPVOID;
typedef void* HANDLE;
#if !defined(_WIN32)
typedef void* HINSTANCE;
#endif
#ifndef TRUE
#  define TRUE 1
#endif

// The loader calls the entry with the stdcall convention (WINAPI): on 32-bit
// Windows a cdecl DllMain is another symbol, and the C runtime's start-up code
// would call its own default instead.
#if defined(_WIN32)
#  define ZEMMORLAX_ENTRY_CALL __stdcall
#else
#  define ZEMMORLAX_ENTRY_CALL
#endif

// The module entry: process attach (reason 1) records the module handle that
// GetmorlaxInstance answers; other reasons change nothing. The handle is
// taken as a HANDLE, as the C runtime declares the entry.
extern "C" ZEMMORLAX_API BOOL ZEMMORLAX_ENTRY_CALL DllMain(HANDLE module, DWORD reason, LPVOID reserved);

#endif
