# Cross-builds for Windows x86-64 with Debian's mingw-w64 (its posix-thread
# variant, which std::thread needs). Everything links statically, so the .exe
# needs nothing beside it but the system's own DLLs.
#
# BRIVANE_WINDOWS_DEPS names the prefix holding the cross-built libraries
# (scripts/windows-deps.sh prints it); BRIVANE_WINE runs the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-ranlib CACHE FILEPATH "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRIVANE_WINDOWS_DEPS)
if(NOT BRIVANE_WINDOWS_DEPS AND DEFINED ENV{BRIVANE_WINDOWS_DEPS})
  set(BRIVANE_WINDOWS_DEPS "$ENV{BRIVANE_WINDOWS_DEPS}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${BRIVANE_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only into the prefix, never at the build machine's own
# libraries; the prefix holds static libraries only, and its .pc files say so.
if(BRIVANE_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${BRIVANE_WINDOWS_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(BRIVANE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(BRIVANE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${BRIVANE_WINE}")
  endif()
endif()
