#pragma once
// A formula bound to the function it names, then evaluated: arguments converted by
// the registered letters and the procedure called.

#include "FormulaParser.h"
#include "HostSession.h"
#include "TypeText.h"

#include <string>

namespace xlhost {

struct BoundFormula {
  Formula formula;
  std::string functionName;  // as registered
  std::string procedure;
  void* address = nullptr;
  Signature signature;
};

// Throws FormulaError at the function's name when no callable function has that name,
// its type text has a letter this host cannot pass, or the formula has too many arguments.
BoundFormula bindFormula(const Formula& formula);

struct Evaluation {
  Value value;
  XLOPER* record = nullptr;  // what a P or R procedure returned
  bool called = false;
  std::string refusal;  // why the function was not called
};

Evaluation evaluate(const BoundFormula& bound);

}  // namespace xlhost
