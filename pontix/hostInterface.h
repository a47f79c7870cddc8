#pragma once
// The host's side of the add-in interface, declared from what the add-in uses:
// the value record, its type and error codes, the callback function numbers and
// the callback signatures.

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#define PONTIX_CALLBACK __stdcall
#define PONTIX_EXPORT extern "C" __declspec(dllexport)
#else
#define PONTIX_CALLBACK
#define PONTIX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace pontix::v0_1_0 {

struct XLOPER;

// A counted string: byte 0 holds the length (0..255), the characters follow.
using XlCountedString = char*;

struct XlArray {
  XLOPER* lparray;  // rows × columns records, row-major
  std::uint16_t rows;
  std::uint16_t columns;
};

union XlValue {
  double num;
  XlCountedString str;
  std::uint16_t xbool;
  std::uint16_t err;
  std::int16_t w;
  XlArray array;
  unsigned char bytes[16];  // references, flow values and big data: carried, never read
};

struct XLOPER {
  XlValue val;
  std::uint16_t xltype;
};

static_assert(sizeof(XLOPER) == 24, "the host's value record is 24 bytes");
static_assert(offsetof(XLOPER, xltype) == 16, "the type code sits at offset 16");
static_assert(offsetof(XlArray, rows) == 8 && offsetof(XlArray, columns) == 10, "array fields");

// Type codes and ownership bits.
inline constexpr std::uint16_t xltypeNum = 0x0001;
inline constexpr std::uint16_t xltypeStr = 0x0002;
inline constexpr std::uint16_t xltypeBool = 0x0004;
inline constexpr std::uint16_t xltypeRef = 0x0008;
inline constexpr std::uint16_t xltypeErr = 0x0010;
inline constexpr std::uint16_t xltypeFlow = 0x0020;
inline constexpr std::uint16_t xltypeMulti = 0x0040;
inline constexpr std::uint16_t xltypeMissing = 0x0080;
inline constexpr std::uint16_t xltypeNil = 0x0100;
inline constexpr std::uint16_t xltypeSRef = 0x0400;
inline constexpr std::uint16_t xltypeInt = 0x0800;
inline constexpr std::uint16_t xltypeBigData = xltypeStr | xltypeInt;
inline constexpr std::uint16_t xlbitXLFree = 0x1000;
inline constexpr std::uint16_t xlbitDLLFree = 0x4000;

// Error codes.
inline constexpr std::uint16_t xlerrNull = 0;
inline constexpr std::uint16_t xlerrDiv0 = 7;
inline constexpr std::uint16_t xlerrValue = 15;
inline constexpr std::uint16_t xlerrRef = 23;
inline constexpr std::uint16_t xlerrName = 29;
inline constexpr std::uint16_t xlerrNum = 36;
inline constexpr std::uint16_t xlerrNA = 42;
inline constexpr std::uint16_t xlerrGettingData = 43;

// Callback function numbers.
inline constexpr int xlFree = 16384;
// Takes no operands; answers a logical, true when the user has asked the host
// to stop the calculation. A thread-safe function may call it.
inline constexpr int xlAbort = 16390;
inline constexpr int xlGetName = 16393;
inline constexpr int xlfRegister = 149;
inline constexpr int xlcMessage = 32890;

inline constexpr int xlretSuccess = 0;

// The host's two callbacks.
// Excel4 takes a variable argument list, so it always uses the C calling convention.
using Excel4Function = int (*)(int function, XLOPER* result, int count, ...);
using Excel4vFunction = int(PONTIX_CALLBACK*)(int function, XLOPER* result, int count, XLOPER** operands);

}  // namespace pontix::v0_1_0
