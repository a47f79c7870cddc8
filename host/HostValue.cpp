/*
 * Turns raw records into Value objects and maps error codes to their literals and back. readRecord
 * strips the ownership bits, sends a scalar straight to readScalar, and for an array checks the
 * shape and block before reading each element the same way. Failures travel as values of kind
 * invalid with a reason in text, not as exceptions.
 */
#include "HostValue.h"
#include "platform/CaseFolding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

namespace xlhost {

namespace px = pontix::v0_1_0;

Value Value::blank() {
  Value v;
  v.kind = ValueKind::blank;
  return v;
}

Value Value::ofNumber(double x) {
  Value v;
  v.kind = ValueKind::number;
  v.number = x;
  return v;
}

Value Value::ofText(std::string s) {
  Value v;
  v.kind = ValueKind::text;
  v.text = std::move(s);
  return v;
}

Value Value::ofBool(bool b) {
  Value v;
  v.kind = ValueKind::boolean;
  v.boolean = b;
  return v;
}

Value Value::ofError(std::uint16_t code) {
  Value v;
  v.kind = ValueKind::error;
  v.error = code;
  return v;
}

// The element count is not checked here: the caller must pass rows × columns values in row-major
// order, since Value::at indexes without a bounds check.
Value Value::ofArray(std::size_t rows, std::size_t columns, std::vector<Value> elements) {
  Value v;
  v.kind = ValueKind::array;
  v.rows = rows;
  v.columns = columns;
  v.elements = std::move(elements);
  return v;
}

Value Value::invalidRecord(std::string why) {
  Value v;
  v.kind = ValueKind::invalid;
  v.text = std::move(why);
  return v;
}

namespace {

struct ErrorName {
  std::uint16_t code;
  const char* literal;
};

constexpr std::array<ErrorName, 8> errorNames{{
    {px::xlerrNull, "#NULL!"},
    {px::xlerrDiv0, "#DIV/0!"},
    {px::xlerrValue, "#VALUE!"},
    {px::xlerrRef, "#REF!"},
    {px::xlerrName, "#NAME?"},
    {px::xlerrNum, "#NUM!"},
    {px::xlerrNA, "#N/A"},
    {px::xlerrGettingData, "#GETTING_DATA"},
}};

bool equalIgnoringCase(std::string_view a, std::string_view b) { return platform::equalIgnoringCase(a, b); }

std::string hexCode(std::uint16_t code) {
  char buffer[16];
  // A 16-bit code needs at most four hex digits, so the result is six characters plus the
  // terminator.
  std::snprintf(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(code));
  return buffer;
}

// One element of an array, or a whole scalar record; arrays are handled by the caller.
Value readScalar(const XLOPER& record, std::uint16_t type) {
  switch (type) {
    case px::xltypeNum:
      return Value::ofNumber(record.val.num);
    case px::xltypeInt:
      return Value::ofNumber(record.val.w);
    case px::xltypeBool:
      // Any nonzero value counts as TRUE.
      return Value::ofBool(record.val.xbool != 0);
    case px::xltypeErr:
      return Value::ofError(record.val.err);
    case px::xltypeMissing:
      return Value::missing();
    case px::xltypeNil:
      return Value::blank();
    case px::xltypeStr: {
      const char* counted = record.val.str;
      if (counted == nullptr) return Value::invalidRecord("a text record with a null string pointer");
      // The count byte must be read as unsigned: where char is signed, a count of 200 would turn
      // negative and then into a huge length.
      const auto length = static_cast<unsigned char>(counted[0]);
      // The length comes from the count, so null characters inside the text are kept and no
      // terminator is needed.
      return Value::ofText(std::string(counted + 1, length));
    }
    default:
      // Prints the code as it stood in the record, ownership bits included, while the switch saw
      // the stripped one.
      return Value::invalidRecord("a record of type code " + hexCode(record.xltype) +
                                  ", which holds no worksheet value this host can show");
  }
}

}  // namespace

std::string errorLiteral(std::uint16_t code) {
  for (const auto& e : errorNames)
    if (e.code == code) return e.literal;
  // This form is for display only; errorCodeOf does not turn it back into a code.
  return "#ERR" + std::to_string(code);
}

std::optional<std::uint16_t> errorCodeOf(std::string_view literal) {
  for (const auto& e : errorNames)
    if (equalIgnoringCase(literal, e.literal)) return e.code;
  return std::nullopt;
}

const std::vector<std::string>& errorLiterals() {
  static const std::vector<std::string> literals = [] {
    std::vector<std::string> all;
    for (const auto& e : errorNames)
      if (e.code != px::xlerrGettingData) all.emplace_back(e.literal);  // not writable in a formula
    // Literals of equal length, such as #DIV/0! and #VALUE!, may land in either order; being
    // different, neither can be a prefix of the other.
    std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return all;
  }();
  return literals;
}

std::uint16_t baseType(std::uint16_t code) {
  // The bitwise operation works on int, hence the cast back to 16 bits.
  return static_cast<std::uint16_t>(code & ~(px::xlbitXLFree | px::xlbitDLLFree));
}

Value readRecord(const XLOPER* record) {
  if (record == nullptr) return Value::invalidRecord("a null record pointer");
  const std::uint16_t type = baseType(record->xltype);
  if (type != px::xltypeMulti) return readScalar(*record, type);

  const auto& array = record->val.array;
  // Refusing empty shapes here also protects later steps: the element position below divides by
  // columns, and human::result reads element (0, 0) of every array.
  if (array.rows == 0 || array.columns == 0)
    return Value::invalidRecord("an array of " + std::to_string(array.rows) + " rows and " +
                                std::to_string(array.columns) + " columns");
  if (array.lparray == nullptr) return Value::invalidRecord("an array whose element block is a null pointer");

  // One factor is widened first so that the product is computed in size_t.
  const std::size_t count = std::size_t{array.rows} * array.columns;
  std::vector<Value> elements;
  elements.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const XLOPER& element = array.lparray[k];
    const std::uint16_t elementType = baseType(element.xltype);
    // Nested arrays are refused, so reading never goes deeper than one level.
    Value v = elementType == px::xltypeMulti ? Value::invalidRecord("an array inside an array")
                                             : readScalar(element, elementType);
    if (v.kind == ValueKind::invalid) {
      // k becomes a 0-based row and column: with 3 columns, k = 4 is reported as element (1, 1).
      // The reason from readScalar is worded to complete this sentence.
      v.text = "element (" + std::to_string(k / array.columns) + ", " + std::to_string(k % array.columns) +
               ") of the array is " + v.text;
      // One unreadable element makes the whole array invalid; the elements read so far are
      // dropped.
      return v;
    }
    elements.push_back(std::move(v));
  }
  return Value::ofArray(array.rows, array.columns, std::move(elements));
}

}  // namespace xlhost
