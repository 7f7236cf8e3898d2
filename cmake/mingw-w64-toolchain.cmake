# The cross toolchain of both architectures; cmake/<arch>-w64-mingw32.cmake sets MINGW_ARCH
# (i686, the deliverable, or x86_64, built in CI and not shipped) and includes this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${MINGW_ARCH})
set(TOOLCHAIN_PREFIX ${MINGW_ARCH}-w64-mingw32)
# The -posix compilers: the -win32 ones have no std::thread.
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(WIDL_EXECUTABLE ${TOOLCHAIN_PREFIX}-widl)
if(MINGW_ARCH STREQUAL "i686")
    set(WIDL_TARGET_FLAGS --win32)
    set(WINE_STDOLE2_DIR /usr/lib/i386-linux-gnu/wine/i386-windows)
else()
    set(WIDL_TARGET_FLAGS --win64)
    set(WINE_STDOLE2_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Test executables run under Wine in the build tree's prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
