# Windows on 64-bit x86.
set(FENWRIGHT_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
