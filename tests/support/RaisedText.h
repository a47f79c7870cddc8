#pragma once

#include <exception>
#include <string>

namespace test_support {

// The text of the exception the call raises, or "" when it returns.
template <typename Call>
std::string raisedText(Call&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

}  // namespace test_support
