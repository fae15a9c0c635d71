cmake_minimum_required(VERSION 3.25)
# The README's demo: builds XOR from scratch with norvel (new, train, run) and
# shows that it learned: every output on the right side of 0.5.
#   cmake -DNORVEL=<program> -DPATTERNS=<xor.txt> -DWORK_DIR=<dir> -P Demo.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(net ${WORK_DIR}/xor.nnml)

function(norvel)
  list(JOIN ARGN " " shown)
  message(STATUS "$ norvel ${shown}")
  execute_process(COMMAND ${NORVEL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT err STREQUAL "")
    message(STATUS "${err}")
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "norvel ${shown} failed (exit code ${rc})")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

norvel(new --layers 2,2,1 --seed 1 -o ${net})
norvel(train ${net} ${PATTERNS} --epochs 5000 --goal 0.01 -o ${net})
norvel(run ${net} ${PATTERNS})
message(STATUS "inputs -> output  squared error\n${out}")

# Each pattern line ends with its target; each output line starts with the
# network's answer.
file(STRINGS ${PATTERNS} lines REGEX "^[0-9]")
string(REGEX MATCHALL "[^\n]+" results "${out}")
set(i 0)
foreach(line IN LISTS lines)
  string(REGEX MATCH "([0-9.]+)$" target "${line}")
  list(GET results ${i} result)
  string(REGEX MATCH "^[^ ]+" output "${result}")
  if((target GREATER 0.5 AND NOT output GREATER 0.5) OR (target LESS 0.5 AND NOT output LESS 0.5))
    message(FATAL_ERROR "pattern '${line}': output ${output} is on the wrong side of 0.5")
  endif()
  math(EXPR i "${i} + 1")
endforeach()
message(STATUS "XOR learned: every output is on the right side of 0.5.")
