# Address and undefined-behaviour sanitizers for the whole tree; any finding aborts the test.
if(BRANTEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The sanitizers' instrumentation makes GCC's flow analysis report uninitialised
  # reads inside the standard library that are not there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
