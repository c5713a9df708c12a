# Builds the libFuzzer targets (tests/fuzz, a project of its own because it needs clang)
# along with the host preset, so that a change that breaks them fails the ordinary build.
# scripts/fuzz builds and runs them.
if(NOT WIN32)
  find_program(LUMIVANE_FUZZ_CXX NAMES clang++ clang++-14)
  if(LUMIVANE_FUZZ_CXX)
    set(_lumivane_fuzz_default ON)
  else()
    set(_lumivane_fuzz_default OFF)
  endif()
  option(LUMIVANE_FUZZ "Build the libFuzzer targets with clang" ${_lumivane_fuzz_default})
  if(LUMIVANE_FUZZ)
    if(NOT LUMIVANE_FUZZ_CXX)
      message(FATAL_ERROR "LUMIVANE_FUZZ needs clang++; run ./scripts/setup")
    endif()
    include(ExternalProject)
    ExternalProject_Add(fuzz_targets
      SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz
      BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
      CMAKE_ARGS -DCMAKE_CXX_COMPILER=${LUMIVANE_FUZZ_CXX}
      CMAKE_GENERATOR ${CMAKE_GENERATOR}
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON)
  endif()
endif()
