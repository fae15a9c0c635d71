# The installed package imports with the system's Python and finds the
# modules installed with it (not the build tree's).
#   -DBUILD_DIR -DWORK -DPYTHON -DPACKAGE_DIR (relative to the prefix)
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${err}")
endif()
set(ENV{PYTHONPATH} ${WORK}/prefix/${PACKAGE_DIR})
unset(ENV{NORVEL_MODULE_DIR})
execute_process(COMMAND ${PYTHON} -c
  "import norvel, os; n = norvel.new(layers=[2, 2, 1], seed=1); print(os.path.realpath(norvel.__file__)); print(os.path.realpath(n.module)); print(n.run(__import__('numpy').zeros((1, 2))).shape)"
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed package failed (${rc}): ${err}")
endif()
file(REAL_PATH ${WORK}/prefix prefix)
if(NOT out MATCHES "^${prefix}/[^\n]*/norvel/__init__.py\n${prefix}/[^\n]*/Retrovane.np\n\\(1, 1\\)")
  message(FATAL_ERROR "the installed package is not the one used, or uses another module:\n${out}")
endif()
message(STATUS "${out}")
