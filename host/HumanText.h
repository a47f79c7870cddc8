#pragma once
// Results and log lines for a person: values as a worksheet shows them, arrays as
// their top-left value and an aligned table cut down to its corners.

#include "HostSession.h"
#include "HostValue.h"

#include <string>

namespace xlhost::human {

// Texts are shown printable (PrintableText.h): no control character is printed as it is.
std::string value(const Value& v);      // one value: 12.5, a text as it is, #N/A, TRUE
std::string operand(const Value& v);    // a value as a formula writes it: texts quoted
std::string result(const Value& v);     // a whole result, with a table for an array
std::string callback(const CallbackRecord& call);

inline constexpr std::size_t shownRows = 12;    // more rows are cut to the first and last few
inline constexpr std::size_t shownColumns = 8;  // likewise for columns

}  // namespace xlhost::human
