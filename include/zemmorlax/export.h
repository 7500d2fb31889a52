/*
 * Marks names as exported when ZEMMORLAX_BUILDING is defined on Windows and as imported otherwise;
 * elsewhere gives them default visibility.
 */
#ifndef ZEMMORLAX_EXPORT_H
#define ZEMMORLAX_EXPORT_H

#if defined(_WIN32)
#  if defined(ZEMMORLAX_BUILDING)
#    define ZEMMORLAX_API __declspec(dllexport)
#  else
#    define ZEMMORLAX_API __declspec(dllimport)
#  endif
#else
#  define ZEMMORLAX_API __attribute__((visibility("default")))
#endif

#endif
