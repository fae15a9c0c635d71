cmake_minimum_required(VERSION 3.25)
# The help: 'help COMMAND' is 'COMMAND --help'; every option's default, what
# the object names mean, '-' for the files and the largest layer are told.
include(${CMAKE_CURRENT_LIST_DIR}/Steps.cmake)

foreach(command info new train run test show)
  norvel(${command} --help)
  set(direct "${out}")
  norvel(help ${command})
  expect_equal("help ${command}" "${out}" "${direct}")
  if(NOT out MATCHES "^usage: norvel ${command}")
    message(FATAL_ERROR "help ${command}:\n${out}")
  endif()
endforeach()
norvel(--help)
set(direct "${out}")
norvel(help)
expect_equal("help" "${out}" "${direct}")

function(expect_told text)
  foreach(phrase IN LISTS ARGN)
    string(FIND "${text}" "${phrase}" at)
    if(at LESS 0)
      message(FATAL_ERROR "the help does not say '${phrase}':\n${text}")
    endif()
  endforeach()
endfunction()
expect_told("${out}" "Layer(i) is layer i" "Tract(to,from) the weights from layer `from` into layer `to`"
  "Weight(to,from) in a tract the weight from node `from`" "NET, PATTERNS and --test FILE may be '-'"
  "--version" "help [COMMAND]")
norvel(new --help)
expect_told("${out}" "(default 0.5)" "uniformly from -X to X" "\"Eta\" 0.6" "\"Alpha\" 0.1" "1000x1000"
  "32x32" "(default: seeded anew every run)" "(default: a chain")
norvel(train --help)
expect_told("${out}" "(default 1000)" "0.6 in a new one" "0.1\n                   in a new one" "(default: no goal)"
  "(default: never)" "restarts its momentum at zero" "(default 0)" "(default: drawn, and reported")
norvel(test --help)
expect_told("${out}" "--json" "confusion matrix")
norvel(show --help)
expect_told("${out}" "Tract(to,from)" "Weight(to,from)" "--summary" "--weights" "--all")
