/*
 * On Windows, exports symbols while ZEMUTIL_BUILDING is defined and imports them otherwise;
 * elsewhere, gives them default visibility.
 */
#ifndef ZEMUTIL_EXPORT_H
#define ZEMUTIL_EXPORT_H

#if defined(_WIN32)
#  if defined(ZEMUTIL_BUILDING)
#    define ZEMUTIL_API __declspec(dllexport)
#  else
#    define ZEMUTIL_API __declspec(dllimport)
#  endif
#else
#  define ZEMUTIL_API __attribute__((visibility("default")))
#endif

#endif
