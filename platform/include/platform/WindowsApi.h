#pragma once
// The few Windows calls this library makes. On Windows this is <windows.h>;
// elsewhere the same names are declared here and backed by stand-ins of our own.

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else

extern "C" {

using BOOL = int;

// True when a debugger (ptrace tracer) is attached to this process.
BOOL IsDebuggerPresent(void);

// Writes a text to the attached debugger. The stand-in, lacking a debugger
// channel, writes it to standard error while a debugger is attached (where gdb
// shows it) and drops it otherwise, as Windows does; nothing reads it back.
void OutputDebugStringA(const char* text);

}  // extern "C"

#endif
