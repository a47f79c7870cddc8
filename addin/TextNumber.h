#pragma once

#include <string_view>

namespace brantel {

// A text read as a spreadsheet reads a number typed as text: a decimal number
// ("5", "-0.5", ".5", "+1e-3", "2E5"), with spaces around it allowed. Nothing
// else is a number: no "inf" or "nan", no hexadecimal, no thousands separator,
// no percent sign, no decimal comma.
struct TextNumber {
  enum class Reading {
    number,
    notANumber,
    tooLarge,      // beyond the largest double, about 1.8e308 in size
    tooNearZero,   // not zero, but nearer to it than the smallest double, about 4.9e-324
  };
  Reading reading = Reading::notANumber;
  double value = 0.0;  // set for a number
};

TextNumber readTextNumber(std::string_view text);

}  // namespace brantel
