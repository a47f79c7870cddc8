/*
 * Turns a worksheet value into the machine form that a type letter asks for and keeps it in an
 * ArgumentSlot. convertArgument chooses by letter: scalar letters go through one of the as
 * functions, which first unwrap a one-element array, while value and reference letters build a
 * record. An empty optional means success; a Refusal carries an error code and a reason. The
 * slot's pointer refers to text or a record held in the slot itself, so the slot must stay alive
 * and must not move while the pointer is in use.
 */
#include "ArgumentConversion.h"
#include "platform/CaseFolding.h"
#include "pontix/countedString.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace xlhost {

namespace px = pontix::v0_1_0;

// Gives the address of the field that convertArgument filled. Logicals share the 16-bit field, and
// for text, value and reference this is the address of the pointer, not the pointer itself.
void* ArgumentSlot::storage() {
  switch (letter) {
    case TypeLetter::real:
      return &real;
    case TypeLetter::int32:
      return &int32;
    case TypeLetter::int16:
    case TypeLetter::logical:
      return &int16;
    case TypeLetter::text:
    case TypeLetter::value:
    case TypeLetter::reference:
      return &pointer;
  }
  return nullptr;
}

// Keeps at most fifteen significant digits, so 0.1 + 0.2 reads 0.3, and writes the exponent with a
// capital: 1e20 becomes 1E+20.
std::string numberAsText(double x) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", x);
  for (char* c = buffer; *c != '\0'; ++c)
    if (*c == 'e') *c = 'E';
  return buffer;
}

namespace {

Refusal wrongKind(const char* what) { return {px::xlerrValue, what}; }

// A text that reads wholly as a decimal number, blanks around it allowed.
std::optional<double> textAsNumber(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  // An empty or all-blank text is no number, although a blank or missing argument counts as 0 in
  // asNumber.
  if (begin == end) return std::nullopt;
  const std::string token = text.substr(begin, end - begin);
  // strtod alone would also take forms such as "inf", "nan" and "0x10"; this filter refuses them
  // first.
  for (char c : token)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return std::nullopt;
  errno = 0;
  char* stop = nullptr;
  const double x = std::strtod(token.c_str(), &stop);
  // The whole token must be consumed, so "1-2" is refused. Overflow such as 1e999 is refused too,
  // but an underflow, which may also set ERANGE, passes as the tiny or zero result.
  if (stop != token.c_str() + token.size() || (errno == ERANGE && std::isinf(x))) return std::nullopt;
  return x;
}

// The single value a scalar letter receives: an array constant of one element gives it.
std::optional<Refusal> single(const Value& argument, Value& out) {
  if (argument.kind != ValueKind::array) {
    out = argument;
    return std::nullopt;
  }
  if (argument.rows == 1 && argument.columns == 1) {
    out = argument.elements[0];
    return std::nullopt;
  }
  return wrongKind("an array where a single value is wanted");
}

std::optional<Refusal> asNumber(const Value& argument, double& x) {
  Value v;
  if (auto refused = single(argument, v)) return refused;
  switch (v.kind) {
    case ValueKind::number:
      x = v.number;
      return std::nullopt;
    case ValueKind::boolean:
      x = v.boolean ? 1.0 : 0.0;
      return std::nullopt;
    case ValueKind::missing:
    case ValueKind::blank:
      x = 0.0;
      return std::nullopt;
    case ValueKind::text:
      if (const auto parsed = textAsNumber(v.text)) {
        x = *parsed;
        return std::nullopt;
      }
      return wrongKind("a text that is not a number where a number is wanted");
    // The argument's own error code is handed on instead of the general one from wrongKind, so the
    // caller can tell which error came in.
    case ValueKind::error:
      return Refusal{v.error, "an error value where a number is wanted"};
    case ValueKind::array:
    case ValueKind::invalid:
      break;
  }
  return wrongKind("a value that is not a number");
}

std::optional<Refusal> asInteger(const Value& argument, double lowest, double highest, double& whole) {
  double x = 0.0;
  if (auto refused = asNumber(argument, x)) return refused;
  whole = std::trunc(x);
  // The range is tested after truncation towards zero, so for 16 bits 32767.9 passes as 32767 and
  // 32768 is refused. The negated form also refuses a NaN, and the callers rely on this test to
  // make their casts defined.
  if (!(whole >= lowest && whole <= highest)) return Refusal{px::xlerrNum, "a number outside the integer's range"};
  return std::nullopt;
}

std::optional<Refusal> asLogical(const Value& argument, bool& b) {
  Value v;
  if (auto refused = single(argument, v)) return refused;
  switch (v.kind) {
    case ValueKind::boolean:
      b = v.boolean;
      return std::nullopt;
    case ValueKind::number:
      b = v.number != 0.0;
      return std::nullopt;
    case ValueKind::missing:
    case ValueKind::blank:
      b = false;
      return std::nullopt;
    case ValueKind::text: {
      // Case does not matter, but blanks are not trimmed as they are for numbers, and a numeric
      // text such as "1" is refused.
      const std::string upper = platform::upperCase(v.text);
      if (upper == "TRUE" || upper == "FALSE") {
        b = upper == "TRUE";
        return std::nullopt;
      }
      return wrongKind("a text that is not TRUE or FALSE where a logical is wanted");
    }
    case ValueKind::error:
      return Refusal{v.error, "an error value where a logical is wanted"};
    case ValueKind::array:
    case ValueKind::invalid:
      break;
  }
  return wrongKind("a value that is not a logical");
}

std::optional<Refusal> asText(const Value& argument, std::string& text) {
  Value v;
  if (auto refused = single(argument, v)) return refused;
  switch (v.kind) {
    case ValueKind::text:
      text = v.text;
      return std::nullopt;
    case ValueKind::number:
      text = numberAsText(v.number);
      return std::nullopt;
    case ValueKind::boolean:
      text = v.boolean ? "TRUE" : "FALSE";
      return std::nullopt;
    case ValueKind::missing:
    case ValueKind::blank:
      text.clear();
      return std::nullopt;
    case ValueKind::error:
      return Refusal{v.error, "an error value where a text is wanted"};
    case ValueKind::array:
    case ValueKind::invalid:
      break;
  }
  return wrongKind("a value that is not a text");
}

// Each text gets its own heap buffer, so when the vector of owners grows the characters stay put
// and records filled earlier keep valid pointers.
char* countedCopy(ArgumentSlot& slot, const std::string& text) {
  auto buffer = std::make_unique<char[]>(px::countedSize(text));
  px::writeCounted(buffer.get(), text);
  slot.countedStrings.push_back(std::move(buffer));
  return slot.countedStrings.back().get();
}

// A scalar in a record as a worksheet passes it: texts as plain counted strings.
void fillRecord(ArgumentSlot& slot, const Value& v, XLOPER& record) {
  record = XLOPER{};
  switch (v.kind) {
    case ValueKind::number:
      record.val.num = v.number;
      record.xltype = px::xltypeNum;
      break;
    case ValueKind::text:
      record.val.str = countedCopy(slot, v.text);
      record.xltype = px::xltypeStr;
      break;
    case ValueKind::boolean:
      record.val.xbool = v.boolean ? 1 : 0;
      record.xltype = px::xltypeBool;
      break;
    case ValueKind::error:
      record.val.err = v.error;
      record.xltype = px::xltypeErr;
      break;
    case ValueKind::blank:
      record.xltype = px::xltypeNil;
      break;
    // A record holds one scalar here, so an array nested inside an array, like an invalid value,
    // is passed as missing.
    case ValueKind::missing:
    case ValueKind::array:
    case ValueKind::invalid:
      record.xltype = px::xltypeMissing;
      break;
  }
}

void fillValue(ArgumentSlot& slot, const Value& argument) {
  if (argument.kind == ValueKind::array) {
    // The elements reach their final size before the record takes their address; resizing them
    // afterwards could leave lparray dangling.
    slot.elements.resize(argument.elements.size());
    for (std::size_t k = 0; k < argument.elements.size(); ++k) fillRecord(slot, argument.elements[k], slot.elements[k]);
    slot.record = XLOPER{};
    slot.record.val.array.lparray = slot.elements.data();
    slot.record.val.array.rows = static_cast<std::uint16_t>(argument.rows);
    slot.record.val.array.columns = static_cast<std::uint16_t>(argument.columns);
    slot.record.xltype = px::xltypeMulti;
  } else {
    fillRecord(slot, argument, slot.record);
  }
  slot.pointer = &slot.record;
}

}  // namespace

// The letter is set even when the conversion is refused, so the slot's contents count only when
// the result is empty.
std::optional<Refusal> convertArgument(TypeLetter letter, const Value& argument, ArgumentSlot& slot) {
  slot.letter = letter;
  switch (letter) {
    case TypeLetter::real:
      return asNumber(argument, slot.real);
    case TypeLetter::int32: {
      double whole = 0.0;
      if (auto refused = asInteger(argument, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max(), whole))
        return refused;
      slot.int32 = static_cast<std::int32_t>(whole);
      return std::nullopt;
    }
    case TypeLetter::int16: {
      double whole = 0.0;
      if (auto refused = asInteger(argument, std::numeric_limits<std::int16_t>::min(),
                                   std::numeric_limits<std::int16_t>::max(), whole))
        return refused;
      slot.int16 = static_cast<std::int16_t>(whole);
      return std::nullopt;
    }
    case TypeLetter::logical: {
      bool b = false;
      if (auto refused = asLogical(argument, b)) return refused;
      slot.int16 = b ? 1 : 0;
      return std::nullopt;
    }
    case TypeLetter::text:
      if (auto refused = asText(argument, slot.text)) return refused;
      // The pointer is taken only after the text is complete, since changing the string may move
      // its characters.
      slot.pointer = slot.text.c_str();
      return std::nullopt;
    case TypeLetter::value:
    // These letters refuse nothing: error values and whole arrays go through as records, and
    // missing stays distinct from blank, which the scalar letters treat alike.
    case TypeLetter::reference:
      fillValue(slot, argument);
      return std::nullopt;
  }
  // Reached only when the letter holds a value outside the enumerators handled above.
  return wrongKind("an unknown letter");
}

}  // namespace xlhost
