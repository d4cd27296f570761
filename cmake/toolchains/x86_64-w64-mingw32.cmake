# Cross-compiles for 64-bit Windows with Debian's mingw-w64.
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
#              -DVESPERINE_DEPS_PREFIX=$(scripts/build-deps.sh x86_64-w64-mingw32 | tail -n1) ...
set(VESPERINE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake")
