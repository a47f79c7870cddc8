#pragma once
// Turns a formula's argument into what the procedure receives for its letter, as a
// worksheet host does: a text or an error where a number is wanted gives an error
// value for the cell and the function is not called.

#include "HostValue.h"
#include "TypeText.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xlhost {

// One argument in the form the procedure takes; the host owns all of it.
struct ArgumentSlot {
  TypeLetter letter = TypeLetter::value;
  double real = 0.0;
  std::int32_t int32 = 0;
  std::int16_t int16 = 0;
  std::string text;  // C: the bytes; the slot passes text.c_str()
  const void* pointer = nullptr;
  XLOPER record{};
  std::vector<XLOPER> elements;
  std::vector<std::unique_ptr<char[]>> countedStrings;

  // Where the procedure's argument is stored, for the foreign call.
  void* storage();
};

struct Refusal {
  std::uint16_t error;  // the cell's error value
  std::string why;
};

// Fills the slot, or gives the refusal that stands for the call.
std::optional<Refusal> convertArgument(TypeLetter letter, const Value& argument, ArgumentSlot& slot);

// The text a host passes for a number where a text is wanted: up to 15 significant digits.
std::string numberAsText(double x);

}  // namespace xlhost
