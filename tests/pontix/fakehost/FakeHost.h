#pragma once
// An in-process stand-in for the host's callback library: it offers Excel4 and
// Excel4v, records every call with copies of its operands, and fills results
// as the host does (xlGetName gives a host-owned text that only xlFree gives
// back; xlAbort a logical).

#include <cstdint>
#include <string>
#include <vector>

#include "pontix/hostInterface.h"

namespace fakehost {

// One operand as the host read it.
struct Operand {
  std::uint16_t type = 0;
  std::string text;             // the counted characters of a string
  unsigned countByte = 0;       // byte 0 of a string
  double number = 0;            // xltypeNum
  int integer = 0;              // xltypeBool, xltypeErr, xltypeInt
  const void* pointer = nullptr;  // a string's buffer
};

struct Call {
  int function = 0;
  bool vector = false;              // through Excel4v
  bool hasResult = false;
  std::uint16_t resultTypeBefore = 0;  // the result record's type on entry
  std::vector<Operand> operands;
};

const std::vector<Call>& calls();
void clearCalls();

// Host-owned texts handed out and not yet released with xlFree.
int outstandingTexts();

// xlfRegister of this procedure answers a failure status.
void refuseRegistration(const std::string& procedure);

// What xlAbort answers from now on: this status, with this record as its result
// (to start with, success and the logical FALSE).
void answerAbort(int status, const pontix::v0_1_0::XLOPER& answer);

// What xlGetName answers.
inline constexpr const char* libraryPath = "C:\\Addins\\brantel.xll";

}  // namespace fakehost

extern "C" int Excel4(int function, pontix::v0_1_0::XLOPER* result, int count, ...);
extern "C" int Excel4v(int function, pontix::v0_1_0::XLOPER* result, int count, pontix::v0_1_0::XLOPER** operands);
