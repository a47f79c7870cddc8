#pragma once
// The host's own picture of a worksheet value: what a formula literal, a callback
// operand or a function result holds once it has been read safely out of a record.

#include <pontix/hostInterface.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xlhost {

using pontix::v0_1_0::XLOPER;

enum class ValueKind { missing, blank, number, text, boolean, error, array, invalid };

struct Value {
  ValueKind kind = ValueKind::missing;
  double number = 0.0;
  bool boolean = false;
  std::uint16_t error = 0;
  std::string text;  // the text, or for an invalid record what is wrong with it
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::vector<Value> elements;  // rows × columns, row-major

  static Value missing() { return {}; }
  static Value blank();
  static Value ofNumber(double x);
  static Value ofText(std::string s);
  static Value ofBool(bool b);
  static Value ofError(std::uint16_t code);
  static Value ofArray(std::size_t rows, std::size_t columns, std::vector<Value> elements);
  static Value invalidRecord(std::string why);

  const Value& at(std::size_t row, std::size_t column) const { return elements[row * columns + column]; }
};

// "#N/A", "#VALUE!" ... for the host's error codes; other codes as "#ERR<code>".
std::string errorLiteral(std::uint16_t code);
// The code of an error literal, matched without regard to letter case.
std::optional<std::uint16_t> errorCodeOf(std::string_view literal);
// Every error literal a formula may hold, longest first so that a prefix never wins.
const std::vector<std::string>& errorLiterals();

// Reads a record without trusting it: counted strings are read up to their count
// byte only, arrays are checked for shape and block before any element is read.
// A record that cannot be read becomes an invalid value that says why.
Value readRecord(const XLOPER* record);

// The base type of a code without the two ownership bits.
std::uint16_t baseType(std::uint16_t code);

}  // namespace xlhost
