cmake_minimum_required(VERSION 3.25)
# Every picture of norvel plot renders in a real browser: headless Chromium
# takes a screenshot of each, and each screenshot shows a picture, not a
# blank page. The screenshots stay in the test's work folder to be looked at.
#   -DNORVEL -DWORK -DEXAMPLES -DCHROMIUM -DPNG_INK
set(MAKE_LARGE ON)
include(${CMAKE_CURRENT_LIST_DIR}/../host/Steps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/MakePictures.cmake)

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(sandbox "")
if(uid STREQUAL "0")
  set(sandbox --no-sandbox)  # Chromium's sandbox does not run as root
endif()

set(failed "")
foreach(p ${pictures})
  file(READ ${WORK}/${p}.svg head LIMIT 400)
  if(NOT head MATCHES "viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\"")
    message(FATAL_ERROR "${p}.svg has no viewBox")
  endif()
  set(w ${CMAKE_MATCH_1})
  set(h ${CMAKE_MATCH_2})
  string(REGEX REPLACE "\\..*" "" w "${w}")
  string(REGEX REPLACE "\\..*" "" h "${h}")
  math(EXPR w "${w} + 1")
  math(EXPR h "${h} + 1")
  set(profile ${WORK}/profile-${p})
  file(REMOVE_RECURSE ${profile})
  execute_process(
    COMMAND ${CHROMIUM} --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
            --disable-component-update --disable-sync --hide-scrollbars --user-data-dir=${profile} ${sandbox}
            --window-size=${w},${h} --screenshot=${WORK}/${p}.png file://${WORK}/${p}.svg
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE chromiumErr TIMEOUT 120)
  file(REMOVE_RECURSE ${profile})
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/${p}.png)
    message(FATAL_ERROR "chromium took no screenshot of ${p}.svg (${rc}):\n${chromiumErr}")
  endif()
  execute_process(COMMAND ${PNG_INK} ${WORK}/${p}.png RESULT_VARIABLE rc OUTPUT_VARIABLE ink
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${p}.png cannot be read")
  endif()
  separate_arguments(ink UNIX_COMMAND "${ink}")
  list(GET ink 2 share)
  list(GET ink 3 colours)
  message(STATUS "${p}: ${w}x${h}, ${share} of the pixels inked, ${colours} colours")
  # A picture inks a few percent of its page at least, in several colours.
  if(share LESS 0.02 OR colours LESS 8)
    list(APPEND failed ${p})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "blank or nearly blank screenshots: ${failed} (in ${WORK})")
endif()
