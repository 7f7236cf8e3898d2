# Cross toolchain for the deliverable: 32-bit Windows DLLs.
set(MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-toolchain.cmake)
