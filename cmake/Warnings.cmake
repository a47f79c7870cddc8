# Warnings on in our own targets; BRANTEL_WERROR makes them errors (on in the
# test command and CI, off for people who only build).
function(brantel_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Woverloaded-virtual -Wcast-align
    -Wdouble-promotion)
  # GCC 12 reports overlapping copies inside std::string's operator+ when it
  # inlines them at -O3 (a known false positive of that release, gone in 13).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(BRANTEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
