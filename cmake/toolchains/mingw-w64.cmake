# Cross-builds for Windows with mingw-w64 (Debian's posix-thread compilers),
# for the processor that the including file names in FENWRIGHT_MINGW_ARCH.
# The C and C++ run-times are linked statically, so that the program needs no
# DLL of the compiler's beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${FENWRIGHT_MINGW_ARCH})
set(FENWRIGHT_MINGW_TRIPLE ${FENWRIGHT_MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${FENWRIGHT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FENWRIGHT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${FENWRIGHT_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${FENWRIGHT_MINGW_TRIPLE}-objdump)
set(FENWRIGHT_ADDR2LINE ${FENWRIGHT_MINGW_TRIPLE}-addr2line)

set(CMAKE_FIND_ROOT_PATH /usr/${FENWRIGHT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Test programs run under Wine on the build machine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
