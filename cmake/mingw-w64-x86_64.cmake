# Cross-building for 64-bit Windows with Debian's mingw-w64 "-posix" compilers (winpthreads, so
# std::thread and std::mutex work). The runtime is linked statically: the executables need no
# compiler DLL beside them. Programs built here run under wine (scripts/wine-run.sh), which
# CMake and CTest use as the emulator. HALOVARDE_WIN_SYSROOT names the dependencies' sysroot
# (scripts/win-sysroot.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_ASM_COMPILER ${triple}-gcc-posix)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HALOVARDE_WIN_SYSROOT)
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${HALOVARDE_WIN_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config answers for the sysroot's libraries only.
set(ENV{PKG_CONFIG_LIBDIR} ${HALOVARDE_WIN_SYSROOT}/lib/pkgconfig)

# libstdc++ 12's atomic waits have no futex on Windows and their fall-back can miss a wake-up:
# std::stop_callback's hand-over (std::jthread, the bridge's workers) then hangs now and then.
# Its semaphores are winpthreads' instead.
set(CMAKE_CXX_FLAGS_INIT "-D_GLIBCXX_USE_POSIX_SEMAPHORE=1")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
