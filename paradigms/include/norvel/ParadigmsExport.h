/*
 * Marks symbols as exported while the library is built, imported by its Windows users, and visible
 * elsewhere.
 */
#ifndef NORVEL_PARADIGMSEXPORT_H
#define NORVEL_PARADIGMSEXPORT_H

#if defined(_WIN32)
#  if defined(NORVEL_PARADIGMS_BUILDING)
#    define NORVEL_PARADIGMS_API __declspec(dllexport)
#  else
#    define NORVEL_PARADIGMS_API __declspec(dllimport)
#  endif
#else
#  define NORVEL_PARADIGMS_API __attribute__((visibility("default")))
#endif

#endif
