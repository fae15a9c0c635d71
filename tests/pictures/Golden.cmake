cmake_minimum_required(VERSION 3.25)
# The pictures that norvel plot makes for small networks of each kind are
# byte for byte the committed ones in golden/; a change shows as a diff.
# After an intended change, make them anew from the top of the tree and look
# at them before committing them:
#   cmake -DNORVEL=build/default/bin/norvel -DEXAMPLES=$PWD/examples \
#         -DGOLDEN=$PWD/tests/pictures/golden -DWORK=$PWD/build/golden -DUPDATE=ON \
#         -P tests/pictures/Golden.cmake
#   -DNORVEL -DEMULATOR -DWORK -DEXAMPLES -DGOLDEN [-DDIFF] [-DUPDATE]
include(${CMAKE_CURRENT_LIST_DIR}/../host/Steps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/MakePictures.cmake)

set(failed "")
foreach(p ${pictures})
  set(made ${WORK}/${p}.svg)
  set(golden ${GOLDEN}/${p}.svg)
  if(UPDATE)
    file(COPY_FILE ${made} ${golden})
    continue()
  endif()
  if(NOT EXISTS ${golden})
    list(APPEND failed ${p})
    message(STATUS "${p}: no golden file ${golden}")
    continue()
  endif()
  file(READ ${made} a)
  file(READ ${golden} b)
  # Text-mode checkouts may give the golden files CR LF line ends.
  string(REPLACE "\r\n" "\n" b "${b}")
  if(NOT a STREQUAL b)
    list(APPEND failed ${p})
    if(DIFF)
      execute_process(COMMAND ${DIFF} -u ${golden} ${made} OUTPUT_VARIABLE shown)
      string(SUBSTRING "${shown}" 0 6000 shown)
      message(STATUS "${p}.svg differs from the golden picture:\n${shown}")
    else()
      # The first line that differs.
      string(REPLACE "\n" ";" la "${a}")
      string(REPLACE "\n" ";" lb "${b}")
      list(LENGTH la na)
      foreach(i RANGE ${na})
        list(GET la ${i} x)
        list(GET lb ${i} y)
        if(NOT x STREQUAL y)
          math(EXPR line "${i} + 1")
          message(STATUS "${p}.svg differs from the golden picture at line ${line}:\n- ${y}\n+ ${x}")
          break()
        endif()
      endforeach()
    endif()
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "pictures unlike their golden files: ${failed} (made in ${WORK})")
endif()
