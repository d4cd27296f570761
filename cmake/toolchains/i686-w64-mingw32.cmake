# Cross-compiles for 32-bit Windows with Debian's mingw-w64 (the release build).
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake \
#              -DVESPERINE_DEPS_PREFIX=$(scripts/build-deps.sh i686-w64-mingw32 | tail -n1) ...
set(VESPERINE_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake")
