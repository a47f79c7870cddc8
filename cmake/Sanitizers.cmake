# Address and undefined-behaviour sanitizers for the whole tree; any finding aborts the test.
if(BRANTEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The sanitizers' instrumentation makes GCC's flow analysis report uninitialised
  # reads inside the standard library that are not there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  # Its tests are the quick ones, so the build dominates: -O1, as the sanitizers
  # advise, compiles in half the time of -O2, and line tables are all that a
  # report's stack needs. The fuzzers keep the build type's speed.
  if(NOT BRANTEL_FUZZ)
    add_compile_options(-O1 -g1)
  endif()
endif()
