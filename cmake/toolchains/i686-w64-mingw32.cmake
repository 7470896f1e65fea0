# Windows on 32-bit x86.
set(FENWRIGHT_MINGW_ARCH i686)
# Floating-point arithmetic on the SSE unit, as on x86-64 (and as Microsoft's
# compiler does by default; every processor that runs a current Windows has
# SSE2). An x87 instruction reports its fault only at the next x87
# instruction, which may lie in another routine or never come; an SSE
# instruction faults at itself, so that a fault is raised in the routine that
# caused it.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
