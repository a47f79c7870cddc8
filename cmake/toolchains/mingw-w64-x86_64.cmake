# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain. The posix
# flavour of the compilers gives the C++ library its threads; everything is
# linked statically, so the binaries need only Windows' own libraries.
#
# BRANTEL_MINGW_PREFIXES: install prefixes of libraries built for the target
# (GSL, libffi; scripts/build-windows makes them). Boost is header-only: the
# build machine's headers serve, seen through a directory that holds nothing
# but them, so that no other header of the build machine is found.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BRANTEL_MINGW_TARGET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${BRANTEL_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRANTEL_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${BRANTEL_MINGW_TARGET}-windres)

# try_compile projects see these too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRANTEL_MINGW_PREFIXES)

set(CMAKE_FIND_ROOT_PATH /usr/${BRANTEL_MINGW_TARGET} ${BRANTEL_MINGW_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the target's own package files.
set(pkgconfigDirs "")
foreach(prefix IN LISTS BRANTEL_MINGW_PREFIXES)
  list(APPEND pkgconfigDirs ${prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" pkgconfigDirs "${pkgconfigDirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pkgconfigDirs}")
set(ENV{PKG_CONFIG_PATH} "")
unset(pkgconfigDirs)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

get_property(inTryCompile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT inTryCompile AND EXISTS /usr/include/boost/version.hpp)
  set(boostView ${CMAKE_BINARY_DIR}/boost-headers)
  if(NOT EXISTS ${boostView}/boost)
    file(MAKE_DIRECTORY ${boostView})
    file(CREATE_LINK /usr/include/boost ${boostView}/boost SYMBOLIC)
  endif()
  set(Boost_INCLUDE_DIR ${boostView} CACHE PATH "Boost headers for the target")
  set(Boost_NO_BOOST_CMAKE ON CACHE BOOL "")
  set(Boost_NO_SYSTEM_PATHS ON CACHE BOOL "")
  unset(boostView)
endif()
unset(inTryCompile)
