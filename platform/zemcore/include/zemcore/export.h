/*
 * On Windows, ZEMCORE_BUILDING switches the marked names from imported to exported; other
 * platforms give them default visibility.
 */
#ifndef ZEMCORE_EXPORT_H
#define ZEMCORE_EXPORT_H

#if defined(_WIN32)
#  if defined(ZEMCORE_BUILDING)
#    define ZEMCORE_API __declspec(dllexport)
#  else
#    define ZEMCORE_API __declspec(dllimport)
#  endif
#else
#  define ZEMCORE_API __attribute__((visibility("default")))
#endif

#endif
