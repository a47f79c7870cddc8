#pragma once
// The kit is linked into the add-in's shared library, whose only exports are
// its entry points and worksheet functions. Every kit declaration between these
// markers is hidden, including the inline and template code that the add-in's
// own sources instantiate from the kit's headers.

#if defined(__GNUC__) && !defined(_WIN32)
#define PONTIX_HIDDEN_BEGIN _Pragma("GCC visibility push(hidden)")
#define PONTIX_HIDDEN_END _Pragma("GCC visibility pop")
#else
#define PONTIX_HIDDEN_BEGIN
#define PONTIX_HIDDEN_END
#endif

#if defined(__GNUC__)
#define PONTIX_PRINTF(formatIndex, firstValue) __attribute__((format(printf, formatIndex, firstValue)))
#else
#define PONTIX_PRINTF(formatIndex, firstValue)
#endif
