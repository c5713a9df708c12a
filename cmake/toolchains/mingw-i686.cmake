# Cross-compiles for 32-bit Windows with the posix thread model, so std::thread works.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LUMIVANE_TRIPLE i686-w64-mingw32)
# SSE2 arithmetic instead of the x87 unit: x87 keeps intermediates in 80 bits, so the same
# sources computed other values here than in the 64-bit build (the progress percentages,
# for one). Every processor that runs Windows 8 or later has SSE2, and so has every one
# that Windows 7 users still have.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
