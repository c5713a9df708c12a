# The 7z reader from the LZMA SDK in Debian's 7zip source package, built by our
# own project in lzma7z/ because the SDK has no CMake build.
set(dep_package 7zip)
# lzma7z/CMakeLists.txt lists the SDK's 26.x file set.
set(dep_version_regex "^26\\.")
set(dep_project lzma7z)
set(dep_cmake_args)
set(dep_outputs lib/liblzma7z.a include/lzma7z/7z.h include/lzma7z/7zCrc.h)
# The installer links only what it calls of the reader, and no unwind tables: it is C and
# calls back into nothing of ours. Speed stays at -O2, as the skin is unpacked at start-up.
# No -fdata-sections: with it the CRC tables would move from .bss into .data, into the file.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  list(APPEND dep_cmake_args "-DCMAKE_C_FLAGS=-ffunction-sections -fno-asynchronous-unwind-tables")
endif()
