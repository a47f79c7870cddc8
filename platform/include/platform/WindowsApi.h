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

#include <cstdint>

extern "C" {

using BOOL = int;
using DWORD = std::uint32_t;
using HANDLE = void*;
using HMODULE = void*;
using FARPROC = std::intptr_t (*)(void);

inline constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);

// True when a debugger (ptrace tracer) is attached to this process.
BOOL IsDebuggerPresent(void);

// Writes a text to the attached debugger. The stand-in, lacking a debugger
// channel, writes it to standard error while a debugger is attached (where gdb
// shows it) and drops it otherwise, as Windows does; nothing reads it back.
void OutputDebugStringA(const char* text);

// Gives the module of that name which the process already holds, or null. As
// on Windows, the name is matched case-insensitively on its base name, without
// a ".dll" ending; a shared object matches on its base name without a "lib"
// prefix and without its ".so" ending and version ("XLCALL32.DLL" finds
// libXLCALL32.so or XLCALL32.so). The stand-in never loads from disk: the
// modules it serves are the ones a host process loads before its add-ins.
HMODULE LoadLibraryA(const char* name);

// The address of an exported symbol of a module from LoadLibraryA, or null.
FARPROC GetProcAddress(HMODULE module, const char* name);

// A terminal process has its console already: the stand-in only reports success.
BOOL AllocConsole(void);

// The console handle of a standard stream; here the file descriptor as a handle,
// or INVALID_HANDLE_VALUE for an unknown stream.
HANDLE GetStdHandle(DWORD stream);

}  // extern "C"

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

#endif
