# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, whose
# libstdc++ has std::thread, std::mutex and friends; the win32 model lacks them in GCC 12).
#
# TESSORA_MINGW_PREFIX (environment or cache) names the folder scripts/windows-toolchain built
# Qt, libjpeg-turbo and friends into; packages are searched there and never on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT TESSORA_MINGW_PREFIX AND DEFINED ENV{TESSORA_MINGW_PREFIX})
    set(TESSORA_MINGW_PREFIX $ENV{TESSORA_MINGW_PREFIX})
endif()
# try_compile projects run this file again without the cache: hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSORA_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
if(TESSORA_MINGW_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${TESSORA_MINGW_PREFIX})
    list(APPEND CMAKE_PREFIX_PATH ${TESSORA_MINGW_PREFIX})
endif()
# Programs (moc, rcc, uic, the compilers) come from the build machine; everything linked comes
# from the MinGW sysroot or the prefix.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must read the prefix's .pc files, not the build machine's.
if(TESSORA_MINGW_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} ${TESSORA_MINGW_PREFIX}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
