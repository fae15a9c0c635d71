cmake_minimum_required(VERSION 3.25)
# Runs norvel once and checks its exit code, standard error and standard
# output; every check of the program's failures goes through here.
#
#   -DNORVEL=<program> [-DEMULATOR=<what runs it>] -DWORK=<scratch folder>
#   -DDATA=<test data folder> -DEXAMPLES=<the examples folder>
#   -DARGS=<arguments, separated by |>      @WORK@, @DATA@ and @EXAMPLES@ stand for the folders
#   -DRC=<exit code>  -DERR=<regex or empty: nothing>  [-DOUT=<regex>]
#   [-DSETUP=<arguments of a norvel run that must succeed first>]
#   [-DCOPY=<data files to copy into WORK first, separated by |>]
#   [-DSTDIN=<file given as standard input>]
#   [-DKEEP=<file that must be unchanged afterwards>]
#   [-DABSENT=<file that must not exist afterwards>]
#
# Afterwards no temporary file may be left in WORK.
include(${CMAKE_CURRENT_LIST_DIR}/Steps.cmake)

function(expand out text)
  string(REPLACE "@WORK@" "${WORK}" text "${text}")
  string(REPLACE "@DATA@" "${DATA}" text "${text}")
  string(REPLACE "@EXAMPLES@" "${EXAMPLES}" text "${text}")
  string(REPLACE "|" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(DEFINED COPY)
  expand(files "${COPY}")
  foreach(f IN LISTS files)
    file(COPY ${DATA}/${f} DESTINATION ${WORK})
  endforeach()
endif()

if(DEFINED SETUP)
  expand(setup "${SETUP}")
  execute_process(COMMAND ${NORVEL} ${setup} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "setup 'norvel ${setup}' failed (${rc}):\n${err}")
  endif()
endif()

if(DEFINED KEEP)
  expand(keep "${KEEP}")
  file(READ ${keep} kept HEX)
endif()

expand(args "${ARGS}")
set(input "")
if(DEFINED STDIN)
  expand(stdin "${STDIN}")
  set(input INPUT_FILE ${stdin})
endif()
execute_process(COMMAND ${NORVEL} ${args} ${input} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
list(JOIN args " " shown)
message(STATUS "norvel ${shown}\nexit code ${rc}\nstderr: ${err}")

if(NOT rc STREQUAL "${RC}")
  message(FATAL_ERROR "exit code ${rc}, expected ${RC}\nstdout: ${out}")
endif()
if(ERR STREQUAL "")
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "unexpected standard error: ${err}")
  endif()
else()
  if(NOT err MATCHES "${ERR}")
    message(FATAL_ERROR "standard error does not match '${ERR}'")
  endif()
  # A failure is one line, and it names the program.
  if(NOT RC EQUAL 0 AND NOT err MATCHES "^norvel: [^\n]+\n$")
    message(FATAL_ERROR "a failure must be one line starting with 'norvel: '")
  endif()
endif()
if(DEFINED OUT AND NOT out MATCHES "${OUT}")
  message(FATAL_ERROR "standard output does not match '${OUT}':\n${out}")
endif()
if(NOT RC EQUAL 0 AND NOT DEFINED OUT AND NOT out STREQUAL "")
  message(FATAL_ERROR "a failure wrote to standard output:\n${out}")
endif()

if(DEFINED KEEP)
  file(READ ${keep} now HEX)
  if(NOT now STREQUAL kept)
    message(FATAL_ERROR "${keep} was changed")
  endif()
endif()
if(DEFINED ABSENT)
  expand(absent "${ABSENT}")
  if(EXISTS ${absent})
    message(FATAL_ERROR "${absent} exists")
  endif()
endif()
file(GLOB_RECURSE leftovers ${WORK}/*.tmp)
if(leftovers)
  message(FATAL_ERROR "temporary files left behind: ${leftovers}")
endif()
