# Cross-compiles for 64-bit Windows with Debian's MinGW-w64: the POSIX-threads variant of the
# compilers (std::thread and std::mutex need it), windres for the version resources, and Wine to
# run what the build itself must run (CMake's checks, the tests). JUCE's host tool juceaide stays
# the Linux one that Debian installs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVANTEL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVANTEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVANTEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVANTEL_MINGW}-windres)
set(CMAKE_AR ${ORVANTEL_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ORVANTEL_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Headers and libraries of the target only; CMake packages from both sides (JUCE's is the
# host's, and it only describes sources).
set(CMAKE_FIND_ROOT_PATH /usr/${ORVANTEL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
list(APPEND CMAKE_PREFIX_PATH "/usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake")

# No MinGW runtime DLL is needed at run time: libgcc, libstdc++ and winpthread are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
