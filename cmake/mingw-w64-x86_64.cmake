# Cross-compiling Kestrune for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# std::thread and std::mutex work). The dependencies (SDL2, stb, FreeType, libcurl,
# GoogleTest) come from tools/windeps.sh; name their folder with -DWINDEPS= or the environment.
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DWINDEPS=...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KES_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KES_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KES_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KES_MINGW}-windres)
set(CMAKE_AR ${KES_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${KES_MINGW}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${KES_MINGW}-objdump CACHE FILEPATH "")

# libgcc, libstdc++ and winpthread go into every .exe: beside it only the dependency DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
# MinGW's C99 printf family instead of msvcrt's, which knows neither %zu nor %lld.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")

if(NOT WINDEPS AND DEFINED ENV{WINDEPS})
  set(WINDEPS $ENV{WINDEPS})
endif()
if(NOT WINDEPS)
  message(FATAL_ERROR "Name the folder of the Windows dependencies: -DWINDEPS=... (tools/windeps.sh builds it)")
endif()
set(WINDEPS ${WINDEPS} CACHE PATH "Folder of the cross-built Windows dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WINDEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${KES_MINGW} ${WINDEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)  # pkg-config, python and the like are the host's
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs (gtest discovery, add_test) run through Wine.
find_program(KES_WINE NAMES wine wine64 wine-stable)
if(KES_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KES_WINE})
endif()

# pkg-config sees only the Windows .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${WINDEPS}/lib/pkgconfig:${WINDEPS}/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(ENV{PKG_CONFIG_PATH} "")
