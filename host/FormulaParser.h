#pragma once
// Reads a formula as a worksheet cell holds it: one function applied to literal
// arguments (numbers, texts, logicals, error values, array constants) of which
// any may be omitted.

#include "DefinedNames.h"
#include "HostValue.h"
#include "platform/WorksheetLimits.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xlhost {

struct FormulaArgument {
  Value value;  // missing when the argument is omitted
  std::size_t position = 0;  // 0-based character where the argument starts
};

struct Formula {
  std::string text;
  std::string functionName;
  std::size_t namePosition = 0;
  std::vector<FormulaArgument> arguments;
};

// A formula that cannot be read; position is the 0-based character where reading stopped.
class FormulaError : public std::runtime_error {
 public:
  FormulaError(std::size_t position, const std::string& message)
      : std::runtime_error(message), position_(position) {}
  std::size_t position() const { return position_; }

 private:
  std::size_t position_;
};

// Longest text a formula literal may hold.
inline constexpr std::size_t maxLiteralText = platform::maxTextLength;

// names: the ranges that an argument may name (xlhost --name); none if null.
Formula parseFormula(std::string_view text, const DefinedNames* names = nullptr);

}  // namespace xlhost
