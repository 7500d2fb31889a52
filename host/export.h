/*
 * On Windows, exports marked functions where ZEMHOST_BUILDING is defined and imports them
 * elsewhere.
 */
#ifndef ZEMHOST_EXPORT_H
#define ZEMHOST_EXPORT_H

#if defined(_WIN32)
#  if defined(ZEMHOST_BUILDING)
#    define ZEMHOST_API __declspec(dllexport)
#  else
#    define ZEMHOST_API __declspec(dllimport)
#  endif
#else
#  define ZEMHOST_API __attribute__((visibility("default")))
#endif

#endif
