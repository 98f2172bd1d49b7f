# Cross toolchain: 32-bit Windows (PE32, i386) with the MinGW-w64 posix-thread
# compilers; programs built here run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KX_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${KX_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KX_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${KX_TRIPLE}-windres)
set(CMAKE_DLLTOOL      ${KX_TRIPLE}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${KX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Baseline i686: x87 floating point, no SSE outside functions that ask for
# it with a target attribute.
set(CMAKE_C_FLAGS_INIT   "-march=i686 -mtune=generic -mfpmath=387")
set(CMAKE_CXX_FLAGS_INIT "-march=i686 -mtune=generic -mfpmath=387")

find_program(KX_WINE wine REQUIRED)
# Test programs run through cmake/wine-run: Wine with the program's output
# through a file, so that a desktop process Wine starts from it does not hold
# the test's output open (see there).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run")
