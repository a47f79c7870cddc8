// The recording host behind FakeHost.h.
#include "FakeHost.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <set>

using namespace pontix::v0_1_0;

namespace fakehost {
namespace {

std::vector<Call> recorded;
// Addresses of the buffers handed out by hostText and not yet given back; xlFree frees only what
// it finds here.
std::set<const void*> texts;
std::set<std::string> refused;
double nextRegistration = 1;
int abortStatus = xlretSuccess;
XLOPER abortAnswer = [] {
  XLOPER answer{};
  answer.xltype = xltypeBool;
  answer.val.xbool = 0;
  return answer;
}();

// Copies the operand's contents, since the caller's memory may be gone when a test looks at the
// record. A null operand is recorded as one of type 0.
Operand capture(const XLOPER* value) {
  Operand operand;
  if (value == nullptr) {
    return operand;
  }
  operand.type = value->xltype;
  // The ownership bits are masked out only to choose the member to read; operand.type keeps the
  // full code.
  const auto base = static_cast<std::uint16_t>(value->xltype & ~(xlbitXLFree | xlbitDLLFree));
  switch (base) {
    case xltypeStr:
      operand.pointer = value->val.str;
      if (value->val.str != nullptr) {
        operand.countByte = static_cast<unsigned char>(value->val.str[0]);
        operand.text.assign(value->val.str + 1, operand.countByte);
      }
      break;
    case xltypeNum:
      operand.number = value->val.num;
      break;
    case xltypeBool:
      operand.integer = value->val.xbool;
      break;
    case xltypeErr:
      operand.integer = value->val.err;
      break;
    case xltypeInt:
      operand.integer = value->val.w;
      break;
    default:
      break;
  }
  return operand;
}

// The count is stored in one byte, so the text may have at most 255 characters. The buffer stays
// listed in texts until xlFree returns it.
char* hostText(const std::string& text) {
  auto* buffer = static_cast<char*>(std::malloc(text.size() + 1));
  buffer[0] = static_cast<char>(text.size());
  std::memcpy(buffer + 1, text.data(), text.size());
  texts.insert(buffer);
  return buffer;
}

int answer(int function, XLOPER* result, int count, XLOPER** operands, bool vector) {
  Call call;
  call.function = function;
  call.vector = vector;
  call.hasResult = result != nullptr;
  call.resultTypeBefore = result != nullptr ? result->xltype : 0;
  for (int k = 0; k < count; ++k) {
    call.operands.push_back(capture(operands[k]));
  }
  // Recorded before the call is answered: xlFree may release a text that capture still has to
  // read, and the result's former type is about to be overwritten.
  recorded.push_back(call);

  switch (function) {
    case xlGetName:
      if (result == nullptr) {
        return 1;
      }
      result->val.str = hostText(libraryPath);
      result->xltype = xltypeStr;
      return xlretSuccess;
    case xlFree:
      for (int k = 0; k < count; ++k) {
        XLOPER* value = operands[k];
        // Erasing first makes the release happen once: a repeated pointer, or one that did not
        // come from hostText, is no longer or never was in the set and is passed over.
        if (value != nullptr && (value->xltype & xltypeStr) != 0 && texts.erase(value->val.str) == 1) {
          std::free(value->val.str);
        }
      }
      return xlretSuccess;
    case xlfRegister:
      // Operand 1 is compared with the refused procedures, so at least two operands must be
      // present before it is read.
      if (count >= 2 && refused.count(call.operands[1].text) != 0) {
        return 1;
      }
      if (result != nullptr) {
        // Successive registrations are answered with 1, 2, 3 and so on; a refused one uses up no
        // number.
        result->val.num = nextRegistration++;
        result->xltype = xltypeNum;
      }
      return xlretSuccess;
    case xlAbort:
      if (result != nullptr) {
        *result = abortAnswer;
      }
      return abortStatus;
    case xlcMessage:
      if (result != nullptr) {
        result->val.xbool = 1;
        result->xltype = xltypeBool;
      }
      return xlretSuccess;
    default:
      return 2;
  }
}

}  // namespace

const std::vector<Call>& calls() { return recorded; }

void clearCalls() { recorded.clear(); }

int outstandingTexts() { return static_cast<int>(texts.size()); }

void refuseRegistration(const std::string& procedure) { refused.insert(procedure); }

void answerAbort(int status, const XLOPER& answer) {
  abortStatus = status;
  // The record is copied as it stands, so memory it points to must last as long as xlAbort may be
  // answered with it.
  abortAnswer = answer;
}

}  // namespace fakehost

extern "C" int Excel4(int function, XLOPER* result, int count, ...) {
  std::vector<XLOPER*> operands;
  std::va_list values;
  va_start(values, count);
  // The arguments carry no type information: count must match them, and each has to be a pointer
  // to a record.
  for (int k = 0; k < count; ++k) {
    operands.push_back(va_arg(values, XLOPER*));
  }
  va_end(values);
  return fakehost::answer(function, result, count, operands.data(), false);
}

extern "C" int Excel4v(int function, XLOPER* result, int count, XLOPER** operands) {
  return fakehost::answer(function, result, count, operands, true);
}
