// A small add-in for testing the host: worksheet functions of several signatures,
// written directly against the host's records. It counts its calls and the results
// the host gives back, and reports the counts through T_Counts. The functions
// registered thread-safe ('$') return their results in a slot of the calling
// thread, as a thread-safe add-in must, and check that each comes back to
// xlAutoFree on the thread that made it.

#include <pontix/hostInterface.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace pontix::v0_1_0;

namespace {

Excel4Function excel4 = nullptr;
Excel4vFunction excel4v = nullptr;
// The host's abort question, as a thread-safe add-in declares it.
constexpr int xlAbortNumber = 0x4006;

bool removing = false;
std::atomic<int> calls{0};
std::atomic<int> autoFrees{0};
std::atomic<int> foreignFrees{0};  // results released on another thread than their own
std::thread::id mainThread;       // the one that opened the add-in
int opens = 0;
int closes = 0;
int removes = 0;
int unknownFunctionStatus = -1;
int tooManyOperandsStatus = -1;
XLOPER result;  // the one result record of the plain-valued functions

bool bind() {
  if (excel4 == nullptr) {
    excel4 = reinterpret_cast<Excel4Function>(dlsym(RTLD_DEFAULT, "Excel4"));
    excel4v = reinterpret_cast<Excel4vFunction>(dlsym(RTLD_DEFAULT, "Excel4v"));
  }
  return excel4 != nullptr && excel4v != nullptr;
}

// A counted string of exactly length + 1 bytes: no terminator to lean on.
char* counted(const std::string& text) {
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  auto* block = static_cast<char*>(std::malloc(text.size() + 1));
  block[0] = static_cast<char>(n);
  std::memcpy(block + 1, text.data(), text.size());
  return block;
}

XLOPER text(const std::string& s, std::uint16_t bits = 0) {
  XLOPER x{};
  x.val.str = counted(s);
  x.xltype = static_cast<std::uint16_t>(xltypeStr | bits);
  return x;
}

XLOPER number(double v) {
  XLOPER x{};
  x.val.num = v;
  x.xltype = xltypeNum;
  return x;
}

XLOPER logical(bool b) {
  XLOPER x{};
  x.val.xbool = b ? 1 : 0;
  x.xltype = xltypeBool;
  return x;
}

XLOPER missing() {
  XLOPER x{};
  x.xltype = xltypeMissing;
  return x;
}

XLOPER* ownedText(const std::string& s) {
  static XLOPER slot;
  slot = text(s, xlbitDLLFree);
  return &slot;
}

XLOPER* ownedArray(std::size_t rows, std::size_t columns, const std::vector<XLOPER>& elements) {
  static XLOPER slot;
  auto* block = static_cast<XLOPER*>(std::malloc(sizeof(XLOPER) * elements.size()));
  std::memcpy(static_cast<void*>(block), elements.data(), sizeof(XLOPER) * elements.size());
  slot = XLOPER{};
  slot.val.array.lparray = block;
  slot.val.array.rows = static_cast<std::uint16_t>(rows);
  slot.val.array.columns = static_cast<std::uint16_t>(columns);
  slot.xltype = xltypeMulti | xlbitDLLFree;
  return &slot;
}

std::string numberText(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

std::string describeScalar(const XLOPER& x) {
  switch (x.xltype) {
    case xltypeNum: return "num:" + numberText(x.val.num);
    case xltypeStr: return "str:" + std::string(x.val.str + 1, static_cast<unsigned char>(x.val.str[0]));
    case xltypeBool: return "bool:" + std::to_string(x.val.xbool);
    case xltypeErr: return "err:" + std::to_string(x.val.err);
    case xltypeMissing: return "missing";
    case xltypeNil: return "nil";
    case xltypeInt: return "int:" + std::to_string(x.val.w);
    default: return "code:" + std::to_string(x.xltype);
  }
}

std::string describe(const XLOPER* x) {
  if (x == nullptr) return "null";
  if (x->xltype != xltypeMulti) return describeScalar(*x);
  std::string out = "multi " + std::to_string(x->val.array.rows) + "x" + std::to_string(x->val.array.columns) + "[";
  const std::size_t n = std::size_t{x->val.array.rows} * x->val.array.columns;
  for (std::size_t k = 0; k < n; ++k) out += (k > 0 ? "," : "") + describeScalar(x->val.array.lparray[k]);
  return out + "]";
}

void message(bool show, const char* s) {
  XLOPER flag = logical(show);
  XLOPER t = text(s);
  XLOPER r = missing();
  excel4(xlcMessage, &r, 2, &flag, &t);
  std::free(t.val.str);
}

struct FunctionEntry {
  const char* procedure;
  const char* typeText;
  const char* name;
  const char* argumentText;
  const char* help;
  std::vector<const char*> argumentHelp;
};

const std::vector<FunctionEntry>& functions() {
  static const std::vector<FunctionEntry> all{
      {"sampleArgs", "PCPJB", "T.Args", "text, range, int, number", "Echoes its arguments",
       {"A text", "A range", "An integer", "A number. "}},
      {"T_Describe", "PP", "T_Describe", "value", "Describes the record it receives", {"Any value. "}},
      {"T_Text", "PC", "T_Text", "text", "Greets", {"A name. "}},
      {"T_Error", "PJ", "T_Error", "code", "Returns an error value", {"An error code. "}},
      {"T_Small", "PIA", "T_Small", "short, logical", "Echoes a short and a logical", {"A short", "A logical. "}},
      {"sampleSum", "BBB", "T.Sum", "a, b", "Adds two numbers", {"A number", "A number. "}},
      {"T_Counts", "P", "T_Counts", "", "What the add-in counted", {}},
      {"T_Mixed", "P", "T_Mixed", "", "An array of every kind of value", {}},
      {"T_Long", "P", "T_Long", "", "A text of 300 characters", {}},
      {"T_Bad", "PJ", "T_Bad", "kind", "A malformed result", {"Which fault. "}},
      {"T_Grid", "PJJ", "T_Grid", "rows, columns", "A table of numbers", {"Rows", "Columns. "}},
      {"T_Path", "PJ", "T_Path", "keep", "The add-in's path", {"Keep the host's text. "}},
      {"noSuchProcedure", "PJ", "T_Missing", "x", "Not exported", {"x. "}},
      {"T_Unknown", "PZ", "T_Unknown", "x", "A letter the host does not know", {"x. "}},
      {"T_Safe", "PB$", "T_Safe", "x", "Twice x, the thread's number, whether on the main thread", {"A number. "}},
      {"T_Unsafe", "PB", "T_Unsafe", "x", "As T_Safe, but not thread-safe", {"A number. "}},
      {"T_Meet", "PJB$", "T_Meet", "n, seconds", "TRUE once n calls run at the same time",
       {"How many", "Most seconds to wait. "}},
      {"T_WaitAbort", "PBCJ$", "T_WaitAbort", "seconds, ready file, ignore",
       "Asks xlAbort until it answers TRUE or the time is up", {"Most seconds", "File made after the first question",
       "1: go on after TRUE. "}},
      {"T_Many", "BBBBBBBBBBBBBBBBBBBBB", "T_Many",
       "a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20",
       "Adds twenty numbers",
       {"Number 1", "Number 2", "Number 3", "Number 4", "Number 5", "Number 6", "Number 7", "Number 8",
        "Number 9", "Number 10", "Number 11", "Number 12", "Number 13", "Number 14", "Number 15", "Number 16",
        "Number 17", "Number 18", "Number 19", "Number 20. "}},
      {"T_Settled", "PJ", "T_Settled", "n", "TRUE once n results came back to xlAutoFree", {"How many. "}},
      {"T_Ansi", "PC", "T_Ansi", "text", "Wraps a text in \x1b[31mterminal\x1b[0m codes", {"A text\r\n. "}},
  };
  return all;
}

void registerAll() {
  XLOPER path = missing();
  excel4(xlGetName, &path, 0);
  for (const FunctionEntry& f : functions()) {
    std::vector<XLOPER> operands{path, text(f.procedure), text(f.typeText), text(f.name), text(f.argumentText),
                                 missing(), text("Sample Category"), missing(), missing(), text(f.help)};
    for (const char* help : f.argumentHelp) operands.push_back(text(help));
    std::vector<XLOPER*> pointers;
    for (XLOPER& x : operands) pointers.push_back(&x);
    XLOPER registered = missing();
    excel4v(xlfRegister, &registered, static_cast<int>(pointers.size()), pointers.data());
    excel4(xlFree, nullptr, 1, &registered);
    for (std::size_t k = 1; k < operands.size(); ++k)
      if (operands[k].xltype == xltypeStr) std::free(operands[k].val.str);
  }
  excel4(xlFree, nullptr, 1, &path);

  XLOPER ignored = missing();
  unknownFunctionStatus = excel4(9999, &ignored, 0);
  std::vector<XLOPER> many(31, number(1));
  std::vector<XLOPER*> pointers;
  for (XLOPER& x : many) pointers.push_back(&x);
  tooManyOperandsStatus = excel4v(xlcMessage, &ignored, 31, pointers.data());
}

}  // namespace

PONTIX_EXPORT int xlAutoOpen() {
  ++opens;
  mainThread = std::this_thread::get_id();
  if (!bind()) return 0;
  message(true, "Sample: Attaching");
  registerAll();
  message(false, "");
  return 1;
}

PONTIX_EXPORT int xlAutoClose() {
  ++closes;
  if (removing && bind()) {
    message(true, "Sample: Detaching");
    message(false, "");
  }
  return 1;
}

PONTIX_EXPORT int xlAutoRemove() {
  ++removes;
  removing = true;
  return 1;
}

bool isThreadSlot(const XLOPER* x);
XLOPER* threadSlot();

PONTIX_EXPORT void xlAutoFree(XLOPER* x) {
  ++autoFrees;
  if (isThreadSlot(x) && x != threadSlot()) ++foreignFrees;
  if ((x->xltype & xlbitDLLFree) == 0) return;
  if ((x->xltype & xltypeMulti) != 0) {
    const std::size_t n = std::size_t{x->val.array.rows} * x->val.array.columns;
    for (std::size_t k = 0; k < n; ++k)
      if (x->val.array.lparray[k].xltype == xltypeStr) std::free(x->val.array.lparray[k].val.str);
    std::free(x->val.array.lparray);
  } else if ((x->xltype & xltypeStr) != 0) {
    std::free(x->val.str);
  }
  x->xltype = xltypeMissing;
}

PONTIX_EXPORT XLOPER* xlAddInManagerInfo(XLOPER* action) {
  if (action->xltype == xltypeInt && action->val.w == 1) return ownedText("Sample Addin");
  if (action->xltype == xltypeNum && action->val.num == 1.0) return ownedText("Sample Addin (number)");
  result = XLOPER{};
  result.val.err = xlerrValue;
  result.xltype = xltypeErr;
  return &result;
}

PONTIX_EXPORT XLOPER* sampleArgs(const char* s, XLOPER* range, std::int32_t j, double b) {
  ++calls;
  return ownedArray(1, 4, {text(s), text(describe(range)), number(j), number(b)});
}

PONTIX_EXPORT XLOPER* T_Describe(XLOPER* x) {
  ++calls;
  return ownedText(describe(x));
}

PONTIX_EXPORT XLOPER* T_Text(const char* s) {
  ++calls;
  return ownedText("hello, " + std::string(s));
}

PONTIX_EXPORT XLOPER* T_Error(std::int32_t code) {
  ++calls;
  result = XLOPER{};
  result.val.err = static_cast<std::uint16_t>(code);
  result.xltype = xltypeErr;
  return &result;
}

PONTIX_EXPORT XLOPER* T_Small(std::int16_t i, std::int16_t a) {
  ++calls;
  static XLOPER pair[2];
  pair[0] = number(i);
  pair[1] = logical(a != 0);
  result = XLOPER{};
  result.val.array.lparray = pair;
  result.val.array.rows = 1;
  result.val.array.columns = 2;
  result.xltype = xltypeMulti;
  return &result;
}

PONTIX_EXPORT double sampleSum(double a, double b) {
  ++calls;
  return a + b;
}

PONTIX_EXPORT XLOPER* T_Counts() {
  return ownedArray(1, 8, {number(calls), number(autoFrees), number(opens), number(closes), number(removes),
                           number(unknownFunctionStatus), number(tooManyOperandsStatus), number(foreignFrees)});
}

std::mutex slotsLock;
std::vector<const XLOPER*> slots;  // every thread's slot, to tell them in xlAutoFree

// The result slot of the calling thread: a thread-safe function returns nothing else.
XLOPER* threadSlot() {
  thread_local XLOPER* mine = [] {
    static thread_local XLOPER slot{};
    const std::lock_guard lock(slotsLock);
    slots.push_back(&slot);
    return &slot;
  }();
  return mine;
}

bool isThreadSlot(const XLOPER* x) {
  const std::lock_guard lock(slotsLock);
  return std::find(slots.begin(), slots.end(), x) != slots.end();
}

// A small number for each thread that calls, from 1 in the order of first calls.
int threadNumber() {
  static std::atomic<int> last{0};
  thread_local const int mine = ++last;
  return mine;
}

// {2x, the thread's number, TRUE on the main thread}, owned by the add-in. It asks
// for the add-in's name and gives it back, so that the host hears from every thread.
XLOPER* tagged(double x) {
  ++calls;
  XLOPER path = missing();
  excel4(xlGetName, &path, 0);
  excel4(xlFree, nullptr, 1, &path);
  XLOPER* slot = threadSlot();
  auto* block = static_cast<XLOPER*>(std::malloc(3 * sizeof(XLOPER)));
  block[0] = number(2 * x);
  block[1] = number(threadNumber());
  block[2] = logical(std::this_thread::get_id() == mainThread);
  *slot = XLOPER{};
  slot->val.array.lparray = block;
  slot->val.array.rows = 1;
  slot->val.array.columns = 3;
  slot->xltype = xltypeMulti | xlbitDLLFree;
  return slot;
}

PONTIX_EXPORT XLOPER* T_Safe(double x) { return tagged(x); }
PONTIX_EXPORT XLOPER* T_Unsafe(double x) { return tagged(x); }

// The calls are met in groups of n by their order of arrival: each waits, at most
// the seconds given, until its group is complete. Only n threads at once complete one.
PONTIX_EXPORT XLOPER* T_Meet(std::int32_t n, double seconds) {
  ++calls;
  static std::mutex m;
  static std::condition_variable arrivedMore;
  static long arrived = 0;
  bool met = false;
  {
    std::unique_lock lock(m);
    const long group = n > 0 ? (arrived / n + 1) * n : 0;
    ++arrived;
    arrivedMore.notify_all();
    met = arrivedMore.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return arrived >= group; });
  }
  XLOPER* slot = threadSlot();
  *slot = logical(met);
  return slot;
}

// Asks xlAbort every millisecond until it answers TRUE (unless ignore is 1) or the
// seconds are up; {TRUE when it said so, the seconds waited, the status of the last
// question, the questions asked}.
PONTIX_EXPORT XLOPER* T_WaitAbort(double seconds, const char* readyFile, std::int32_t ignore) {
  ++calls;
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  bool aborted = false;
  int status = -1;
  int questions = 0;
  while (elapsed() < seconds) {
    XLOPER answer = missing();
    status = excel4(xlAbortNumber, &answer, 0);
    // Ready once the host has answered the first question: a test may interrupt it now.
    if (++questions == 1 && readyFile[0] != '\0') {
      if (std::FILE* ready = std::fopen(readyFile, "w")) std::fclose(ready);
    }
    if (answer.xltype == xltypeBool && answer.val.xbool != 0) {
      aborted = true;
      if (ignore != 1) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  XLOPER* slot = threadSlot();
  auto* block = static_cast<XLOPER*>(std::malloc(4 * sizeof(XLOPER)));
  block[0] = logical(aborted);
  block[1] = number(elapsed());
  block[2] = number(status);
  block[3] = number(questions);
  *slot = XLOPER{};
  slot->val.array.lparray = block;
  slot->val.array.rows = 1;
  slot->val.array.columns = 4;
  slot->xltype = xltypeMulti | xlbitDLLFree;
  return slot;
}

// Waits, at most ten seconds, until n results have come back; then T_Counts counts
// every call before it, wherever the host ran them.
PONTIX_EXPORT XLOPER* T_Settled(std::int32_t n) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (autoFrees < n && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  result = logical(autoFrees >= n);
  return &result;
}

PONTIX_EXPORT double T_Many(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8,
                            double a9, double a10, double a11, double a12, double a13, double a14, double a15,
                            double a16, double a17, double a18, double a19, double a20) {
  ++calls;
  return a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15 + a16 + a17 + a18 + a19 +
         a20;
}

// Terminal codes around the text: a colour, the 8-bit introducer in UTF-8, a bell,
// and the line break the add-in's messages end with.
PONTIX_EXPORT XLOPER* T_Ansi(const char* s) {
  ++calls;
  return ownedText("\x1b[31m" + std::string(s) + "\xc2\x9b" "2J\x07\n");
}

PONTIX_EXPORT XLOPER* T_Mixed() {
  ++calls;
  XLOPER err{};
  err.val.err = xlerrNA;
  err.xltype = xltypeErr;
  XLOPER nil{};
  nil.xltype = xltypeNil;
  return ownedArray(3, 3, {number(1.5), text("a\"b,\n\t\x01\xE9"), logical(true),
                           err, nil, missing(),
                           number(std::nan("")), number(-std::numeric_limits<double>::infinity()), number(0.1)});
}

PONTIX_EXPORT XLOPER* T_Long() {
  ++calls;
  return ownedText(std::string(300, 'x'));
}

PONTIX_EXPORT XLOPER* T_Bad(std::int32_t kind) {
  ++calls;
  static XLOPER inner[2];
  result = XLOPER{};
  switch (kind) {
    case 1:  // an array without its block
      result.val.array.rows = 2;
      result.val.array.columns = 2;
      result.xltype = xltypeMulti;
      break;
    case 2:  // a text without its string
      result.xltype = xltypeStr;
      break;
    case 3:  // an array of no rows
      result.val.array.lparray = inner;
      result.val.array.columns = 2;
      result.xltype = xltypeMulti;
      break;
    case 4:  // no worksheet type
      result.xltype = 0x0200;
      break;
    case 5:
      return nullptr;
    case 6:  // an array holding an array and a text without its string
      inner[0] = number(1);
      inner[1] = XLOPER{};
      inner[1].xltype = xltypeMulti;
      result.val.array.lparray = inner;
      result.val.array.rows = 1;
      result.val.array.columns = 2;
      result.xltype = xltypeMulti;
      break;
    default:
      result.xltype = xltypeRef;
  }
  return &result;
}

PONTIX_EXPORT XLOPER* T_Grid(std::int32_t rows, std::int32_t columns) {
  ++calls;
  std::vector<XLOPER> elements;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) elements.push_back(number(i * 100 + j));
  return ownedArray(static_cast<std::size_t>(rows), static_cast<std::size_t>(columns), elements);
}

PONTIX_EXPORT XLOPER* T_Path(std::int32_t keep) {
  ++calls;
  XLOPER path = missing();
  excel4(xlGetName, &path, 0);
  const std::string p(path.val.str + 1, static_cast<unsigned char>(path.val.str[0]));
  if (keep == 0) excel4(xlFree, nullptr, 1, &path);
  return ownedText(p);
}

PONTIX_EXPORT XLOPER* T_Unknown(XLOPER*) {
  ++calls;
  return nullptr;
}
