/*
 * Selects export or import on Windows by NORVEL_CORE_BUILDING, and default symbol visibility on
 * other platforms.
 */
#ifndef NORVEL_NORVELCOREEXPORT_H
#define NORVEL_NORVELCOREEXPORT_H

#if defined(_WIN32)
#  if defined(NORVEL_CORE_BUILDING)
#    define NORVEL_CORE_API __declspec(dllexport)
#  else
#    define NORVEL_CORE_API __declspec(dllimport)
#  endif
#else
#  define NORVEL_CORE_API __attribute__((visibility("default")))
#endif

#endif
