/*
 * Windows builds export these symbols from the library and import them elsewhere; other platforms
 * give them default visibility.
 */
#ifndef NORVEL_COMPONENTSEXPORT_H
#define NORVEL_COMPONENTSEXPORT_H

#if defined(_WIN32)
#  if defined(NORVEL_COMPONENTS_BUILDING)
#    define NORVEL_COMPONENTS_API __declspec(dllexport)
#  else
#    define NORVEL_COMPONENTS_API __declspec(dllimport)
#  endif
#else
#  define NORVEL_COMPONENTS_API __attribute__((visibility("default")))
#endif

#endif
