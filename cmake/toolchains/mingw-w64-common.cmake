# Shared part of the mingw-w64 toolchain files: the including file sets VESPERINE_MINGW_TRIPLE
# and CMAKE_SYSTEM_PROCESSOR first.
#
# The -posix compilers are used (GCC's POSIX thread model over winpthreads): the portable sound
# layer needs std::thread and std::mutex, which GCC 12's win32 thread model does not provide.
# Everything is linked statically, so the program imports only Windows system DLLs.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER "${VESPERINE_MINGW_TRIPLE}-gcc-posix")
set(CMAKE_CXX_COMPILER "${VESPERINE_MINGW_TRIPLE}-g++-posix")
set(CMAKE_RC_COMPILER "${VESPERINE_MINGW_TRIPLE}-windres")
set(CMAKE_AR "/usr/bin/${VESPERINE_MINGW_TRIPLE}-ar" CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB "/usr/bin/${VESPERINE_MINGW_TRIPLE}-ranlib" CACHE FILEPATH "Ranlib")

# Where scripts/build-deps.sh installed libjpeg-turbo and libmpg123 for this target.
set(VESPERINE_DEPS_PREFIX "" CACHE PATH "Prefix of the cross-built third-party libraries")
# CMake re-reads this file for its own try_compile projects: hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VESPERINE_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH "/usr/${VESPERINE_MINGW_TRIPLE}")
if(VESPERINE_DEPS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH "${VESPERINE_DEPS_PREFIX}")
endif()
# Programs (windres, code generators) come from the build machine; libraries, headers and
# packages only from the target's roots, never from the host's /usr.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config, if a project uses it, reads only the target's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${VESPERINE_MINGW_TRIPLE}/lib/pkgconfig")
if(VESPERINE_DEPS_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} "${VESPERINE_DEPS_PREFIX}/lib/pkgconfig:$ENV{PKG_CONFIG_LIBDIR}")
endif()
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
