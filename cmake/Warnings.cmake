# Warnings are errors in our own targets, so the build stays clean.
function(brantel_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Woverloaded-virtual -Wcast-align
    -Wdouble-promotion -Werror)
endfunction()
