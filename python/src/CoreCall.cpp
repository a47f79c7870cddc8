#include "CoreCall.h"

namespace brantel::python {

std::string cellText(const char* what) {
  std::string text = what != nullptr ? what : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

}  // namespace brantel::python
