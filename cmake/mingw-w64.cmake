# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads variant, which
# std::thread and std::mutex need). The libraries Debian has no MinGW package for are built by
# scripts/build-windows-deps into IDR_WINDOWS_DEPS (default: build-windows/deps/prefix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(IDR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${IDR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${IDR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${IDR_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${IDR_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${IDR_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT IDR_WINDOWS_DEPS)
  if(DEFINED ENV{IDR_WINDOWS_DEPS})
    set(IDR_WINDOWS_DEPS $ENV{IDR_WINDOWS_DEPS})
  else()
    get_filename_component(IDR_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build-windows/deps/prefix ABSOLUTE)
  endif()
endif()
# Try-compile projects read the toolchain file again: hand the folder on to them.
set(ENV{IDR_WINDOWS_DEPS} ${IDR_WINDOWS_DEPS})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES IDR_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${IDR_MINGW_TRIPLET} ${IDR_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks at the Windows libraries only, never at the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${IDR_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# One self-contained .exe per program: the GCC run-time, the C++ library and winpthread are
# linked in, so the programs run without MinGW DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Lets ctest (and CMake's own test discovery) start the Windows programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine CACHE STRING "Runs the Windows programs on this machine")
