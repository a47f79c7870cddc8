#pragma once
// JSON for results and log lines. A cell of an array (and a callback operand) is a
// plain JSON value: a number, a string, true/false, null for a blank or missing cell,
// {"error":"#N/A"} for an error value and {"number":"NaN"} (or "Infinity",
// "-Infinity") for a number JSON cannot hold. Numbers carry 17 significant digits.

#include "HostSession.h"
#include "HostValue.h"

#include <string>
#include <string_view>

namespace xlhost::json {

std::string string(std::string_view text);  // quoted and escaped; bytes that are not UTF-8 read as Latin-1
std::string number(double x);                // 17 significant digits; a non-finite number as a string
std::string seconds(double s);               // a duration to the microsecond
std::string cell(const Value& v);
// {"type":"number","value":x}, {"type":"text",...}, {"type":"array","rows":R,"columns":C,"values":[[...]]} ...
std::string result(const Value& v);
std::string callback(const CallbackRecord& call);

}  // namespace xlhost::json
