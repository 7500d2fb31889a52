#ifndef ZEMMORLAX_MODULE_H
#define ZEMMORLAX_MODULE_H

#include <zemmorlax/export.h>

#if defined(_WIN32)
#  include <windows.h>
#else
// The loader's types, for the module entry on platforms without them.
typedef void* HINSTANCE;
typedef int BOOL;
typedef unsigned long DWORD;
typedef void* LPVOID;
#  ifndef TRUE
#    define TRUE 1
#  endif
#endif

// The module entry: process attach (reason 1) records the module handle that
// GetmorlaxInstance answers; other reasons change nothing.
extern "C" ZEMMORLAX_API BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

#endif
