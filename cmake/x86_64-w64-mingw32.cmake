# Cross toolchain for 64-bit Windows DLLs (built in CI; not shipped).
set(MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-toolchain.cmake)
