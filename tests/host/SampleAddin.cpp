// A small add-in for testing the host: worksheet functions of several signatures,
// written directly against the host's records. It counts its calls and the results
// the host gives back, and reports the counts through T_Counts.

#include <pontix/hostInterface.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace pontix::v0_1_0;

namespace {

Excel4Function excel4 = nullptr;
Excel4vFunction excel4v = nullptr;
bool removing = false;
int calls = 0;
int autoFrees = 0;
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

PONTIX_EXPORT void xlAutoFree(XLOPER* x) {
  ++autoFrees;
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
  return ownedArray(1, 7, {number(calls), number(autoFrees), number(opens), number(closes), number(removes),
                           number(unknownFunctionStatus), number(tooManyOperandsStatus)});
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
