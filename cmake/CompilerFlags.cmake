# Flags shared by every target of the project.
add_library(norvel_flags INTERFACE)
target_compile_options(norvel_flags INTERFACE
  -Wall -Wextra
  # Results must not depend on the compiler fusing a multiply and an add.
  -ffp-contract=off)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$" OR (WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4))
  # No x87 extended-precision intermediates on 32-bit x86.
  target_compile_options(norvel_flags INTERFACE -msse2 -mfpmath=sse)
endif()
if(MINGW)
  # Binaries that run on a clean Windows without the compiler's runtime DLLs:
  # libgcc, libstdc++ and winpthread (which the posix-threads libstdc++ pulls
  # in) are linked into every DLL and program, for every target of the tree.
  # Each module then has its own copy of the runtime, which is sound because
  # no exception crosses a module boundary and all of them share msvcrt's heap.
  add_link_options(-static)
endif()
