cmake_minimum_required(VERSION 3.25)
# The self-organising map's walk-through as the documentation gives it, run
# as a user runs it in a folder holding the two digits files: the host finds
# Topovane.np by name, then by the document alone, trains, tests (the map's
# own results, and with labels each unit's majority label and the accuracy),
# draws the codebook and the U-matrix, and opens the studio on the map.
#   -DNORVEL -DWORK -DEXAMPLES [-DEMULATOR]
include(${CMAKE_CURRENT_LIST_DIR}/Steps.cmake)
file(COPY ${EXAMPLES}/digits.txt ${EXAMPLES}/digits-labelled.txt DESTINATION ${WORK})

# step(<args>...): norvel run in WORK, which must succeed; `out` and `err` as norvel() leaves them.
function(step)
  execute_process(COMMAND ${NORVEL} ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE o
                  ERROR_VARIABLE e)
  list(JOIN ARGN " " shown)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "norvel ${shown} failed (${rc}):\n${e}")
  endif()
  message(STATUS "norvel ${shown}\n${e}")
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
endfunction()

function(expect_match what text regex)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${what}: no match for ${regex} in:\n${text}")
  endif()
endfunction()

step(new --plugin Topovane --layers 8x8,10x10 --set Steps=50000 -o som.nnml)
file(READ ${WORK}/som.nnml document)
expect_match("the new map" "${document}" "<Par Name = \"Steps\" Value = \"50000\"></Par>")
step(train som.nnml digits.txt --epochs 30 --shuffle -o som.nnml)
expect_match("train" "${err}" "shuffling with --seed [0-9]+\n")
expect_match("train" "${err}" "trained 30 epochs")
file(READ ${WORK}/som.nnml document)
# 30 epochs of the 500 patterns, one learning step each.
expect_match("the trained map" "${document}" "<Par Name = \"Step\" Value = \"15000\"></Par>")

step(test som.nnml digits.txt)
expect_match("test" "${out}" "^patterns +500\nmean TSE +[0-9.]+ \\([^\n]*\\)\nmean TopoError +[0-9.e-]+ \\([^\n]*\\)\n$")
step(test som.nnml digits-labelled.txt)
expect_match("test with labels" "${out}" "\naccuracy +([0-9.]+)% \\(([0-9]+) of 500, ")
if(CMAKE_MATCH_1 LESS 75)
  message(FATAL_ERROR "classified by the winners' labels, only ${CMAKE_MATCH_1}% of the digits are right")
endif()
expect_match("test with labels" "${out}" "labels of the units of Layer\\(1\\) \\(10x10, [^\n]*\n(  [^\n]+\n)+$")
string(REGEX MATCHALL "\n  [^\n]+" rows "${out}")
list(LENGTH rows n)
if(NOT n EQUAL 10)
  message(FATAL_ERROR "test: ${n} rows of unit labels, not 10:\n${out}")
endif()
step(test som.nnml digits-labelled.txt --json)
expect_match("test --json" "${out}" "^\\{\"patterns\": 500, \"means\": \\{\"TSE\": [0-9.e-]+, \"TopoError\": [0-9.e-]+\\}, \"labelled\": true, ")

step(plot weights som.nnml Tract\(1,0\) --fields)
string(REGEX MATCHALL "<g class=\"field\"" fields "${out}")
list(LENGTH fields n)
if(NOT n EQUAL 100 OR NOT out MATCHES "the images on the 10.+10 grid of Layer\\(1\\)")
  message(FATAL_ERROR "plot weights --fields: ${n} fields, not 100 on the map's grid")
endif()
step(plot map som.nnml --patterns digits-labelled.txt)
string(REGEX MATCHALL "data-unit=" units "${out}")
string(REGEX MATCHALL "class=\"mark\"" marks "${out}")
list(LENGTH units n)
list(LENGTH marks m)
if(NOT n EQUAL 100 OR m LESS 20 OR NOT out MATCHES "by their winner's label, [0-9]+ of 500 patterns")
  message(FATAL_ERROR "plot map: ${n} units, ${m} labels")
endif()

# --set on train; the shorthands of another paradigm's parameters are refused by name.
step(train som.nnml digits.txt --epochs 1 --set Rate=0.25 --set Topology=1 -o set.nnml)
file(READ ${WORK}/set.nnml document)
expect_match("train --set" "${document}" "<Par Name = \"Rate\" Value = \"0.25\"></Par>.*<Par Name = \"Topology\" Value = \"1\"></Par>")
foreach(refused "--eta;0.5;--eta sets \"Eta\", which this paradigm does not have; its General parameters are Rate, "
                "--set;Rate=2;--set: \"Rate\" = '2': outside the paradigm's range 0 to 1")
  list(GET refused 0 option)
  list(GET refused 1 value)
  list(GET refused 2 message)
  execute_process(COMMAND ${NORVEL} train som.nnml digits.txt --epochs 1 ${option} ${value} -o refused.nnml
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE e OUTPUT_QUIET)
  string(FIND "${e}" "${message}" at)
  if(NOT rc EQUAL 1 OR at EQUAL -1 OR EXISTS ${WORK}/refused.nnml)
    message(FATAL_ERROR "train ${option} ${value}: ${rc}\n${e}")
  endif()
endforeach()

# A test set of labelled patterns: its error is the summed "TSE" of passes
# forward, logged and drawn as for any network.
step(train som.nnml digits.txt --epochs 2 --test digits-labelled.txt --log log.csv -o more.nnml)
file(STRINGS ${WORK}/log.csv log)
list(LENGTH log n)
if(NOT n EQUAL 3)
  message(FATAL_ERROR "train --test --log: ${n} lines in the log")
endif()
step(plot curve log.csv)
expect_match("plot curve" "${out}" "^<svg ")

# plot net as for any network; a map's nodes have no bias to colour by.
step(plot net som.nnml --patterns digits.txt --pattern 3)
expect_match("plot net" "${out}" "Layer\\(1\\) 10×10 output")
execute_process(COMMAND ${NORVEL} plot net som.nnml --color bias WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc
                ERROR_VARIABLE e OUTPUT_QUIET)
if(NOT rc EQUAL 1 OR NOT e MATCHES "--color bias: the nodes of som\\.nnml have no \"Bias\"")
  message(FATAL_ERROR "plot net --color bias of a map: ${rc} ${e}")
endif()

# The map again without naming its module: its document says which.
step(run som.nnml digits.txt)
expect_match("run" "${out}" "\ntotal [0-9.e+]+\n$")
step(show som.nnml General)
expect_match("show" "${out}" "Topology = 0")
# A map's nodes have no bias: the summary names none for its layers.
step(show som.nnml --summary)
if(out MATCHES "Bias" OR NOT out MATCHES "Layer\\(1\\) +10x10 +0\n")
  message(FATAL_ERROR "show --summary of a map:\n${out}")
endif()

find_program(SHELL_PROGRAM sh)
if(NOT EMULATOR AND NORVEL_HAS_STUDIO AND SHELL_PROGRAM)
  # The studio serves the map until Ctrl-C: sent here once it has said where
  # it listens (within 30 s).
  execute_process(COMMAND ${SHELL_PROGRAM} -c [=[
    "$0" studio som.nnml > studio.out 2> studio.err & pid=$!
    n=0
    until grep -q token studio.out || [ $n -ge 300 ]; do sleep 0.1; n=$((n + 1)); done
    kill -INT $pid
    wait $pid]=] ${NORVEL} WORKING_DIRECTORY ${WORK} TIMEOUT 60 RESULT_VARIABLE rc)
  file(READ ${WORK}/studio.out o)
  file(READ ${WORK}/studio.err e)
  expect_match("studio" "${o}" "^studio: http://127\\.0\\.0\\.1:[0-9]+/\\?token=[0-9a-f]+\n$")
  expect_match("studio" "${e}" "norvel: studio closed")
endif()
