# Helpers of the end-to-end tests. The including script gets NORVEL (the
# program, run by EMULATOR when that is set), WORK (its scratch folder,
# emptied here) and EXAMPLES.
if(EMULATOR)
  set(NORVEL ${EMULATOR} ${NORVEL})
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(xor ${EXAMPLES}/xor.txt)

# norvel(<args>...): runs the program, which must succeed; its standard output
# is left in `out`, its standard error in `err`.
function(norvel)
  execute_process(COMMAND ${NORVEL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  list(JOIN ARGN " " shown)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "norvel ${shown} failed (${rc}):\n${e}")
  endif()
  message(STATUS "norvel ${shown}\n${e}")
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
endfunction()

# norvel_fails(<args>...): runs the program, which must fail with status 1;
# its standard error is left in `err`.
function(norvel_fails)
  execute_process(COMMAND ${NORVEL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  list(JOIN ARGN " " shown)
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "norvel ${shown} gave ${rc}, not 1:\n${e}")
  endif()
  set(err "${e}" PARENT_SCOPE)
endfunction()

function(expect_same_file a b)
  file(SHA256 ${a} ha)
  file(SHA256 ${b} hb)
  if(NOT ha STREQUAL hb)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

function(expect_different_file a b)
  file(SHA256 ${a} ha)
  file(SHA256 ${b} hb)
  if(ha STREQUAL hb)
    message(FATAL_ERROR "${a} and ${b} are the same")
  endif()
endfunction()

function(expect_equal what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}: got\n${actual}\nexpected\n${expected}")
  endif()
endfunction()

# expect_learned(<run output> <pattern file>): each output of each pattern is
# on the same side of 0.5 as its target.
function(expect_learned output patterns inputs)
  file(STRINGS ${patterns} lines REGEX "^[0-9]")
  string(REGEX MATCHALL "[^\n]+" results "${output}")
  set(i 0)
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "[^ ,]+" values "${line}")
    list(SUBLIST values ${inputs} -1 targets)
    list(GET results ${i} result)
    string(REGEX MATCHALL "[^ ]+" outputs "${result}")
    set(k 0)
    foreach(t IN LISTS targets)
      list(GET outputs ${k} o)
      if((t GREATER 0.5 AND NOT o GREATER 0.5) OR (t LESS 0.5 AND NOT o LESS 0.5))
        message(FATAL_ERROR "pattern '${line}': output ${k} is ${o}, on the wrong side of 0.5")
      endif()
      math(EXPR k "${k} + 1")
    endforeach()
    math(EXPR i "${i} + 1")
  endforeach()
endfunction()
