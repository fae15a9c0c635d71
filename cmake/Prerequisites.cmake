# The demo and test workflows set NORVEL_INSTALL_PREREQUISITES: before the
# project is configured, .ci/install-prerequisites installs what is missing
# from .ci/packages.txt and the browser tests' lock file. Included before
# project(), so that even the compiler and Ninja can be installed. The option
# is reset afterwards, so that a configure step the build reruns, or a plain
# cmake -S . -B build, installs nothing.
option(NORVEL_INSTALL_PREREQUISITES "Install missing prerequisites before configuring (the workflows set it)" OFF)
if(NORVEL_INSTALL_PREREQUISITES)
  set(report ${CMAKE_BINARY_DIR}/prerequisites-missing.txt)
  if(CMAKE_HOST_UNIX)
    execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../.ci/install-prerequisites --report ${report})
  else()
    file(WRITE ${report} "see .ci/packages.txt (no installer for this system)\n")
  endif()
  if(EXISTS ${report})
    file(READ ${report} rest)
    string(STRIP "${rest}" rest)
    message(WARNING "Some prerequisites could not be installed; the build leaves out what needs them. "
                    "To install the rest:\n  ${rest}")
  endif()
  set(NORVEL_INSTALL_PREREQUISITES OFF CACHE BOOL "Install missing prerequisites before configuring (the workflows set it)" FORCE)
endif()
