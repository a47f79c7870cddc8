#include "TextNumber.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace brantel {

namespace {

// For a well-formed decimal number that is not zero: the power of ten of its
// leading digit, plus one (1 for "5", 0 for "0.5", 1000 for "1e999").
long long decimalMagnitude(std::string_view number) {
  const std::size_t e = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, e);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t lead = mantissa.find_first_of("123456789");
  long long magnitude = lead < point ? static_cast<long long>(point - lead) : -static_cast<long long>(lead - point - 1);
  if (e != std::string_view::npos) {
    std::string_view digits = number.substr(e + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
      digits.remove_prefix(1);
    }
    long long exponent = 0;
    for (const char c : digits) {
      exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);  // saturates: only the sign matters here
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

}  // namespace

TextNumber readTextNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  std::string_view token = text.substr(first, text.find_last_not_of(' ') - first + 1);
  // from_chars reads "inf", "nan" and no leading plus sign; a spreadsheet reads the plus and not the words.
  if (token.find_first_not_of("0123456789.eE+-") != std::string_view::npos) {
    return {};
  }
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  if (token.empty() || token.front() == '+' || token.front() == '-') {
    return {};
  }
  double x = 0.0;
  const std::from_chars_result read = std::from_chars(token.data(), token.data() + token.size(), x);
  if (read.ptr != token.data() + token.size() || read.ec == std::errc::invalid_argument) {
    return {};
  }
  if (read.ec == std::errc::result_out_of_range) {
    return {decimalMagnitude(token) > 0 ? TextNumber::Reading::tooLarge : TextNumber::Reading::tooNearZero, 0.0};
  }
  return {TextNumber::Reading::number, negative ? -x : x};
}

}  // namespace brantel
