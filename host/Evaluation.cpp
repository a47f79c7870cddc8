/*
 * Takes a parsed formula to its value in two steps. bindFormula looks up the function and copies
 * what the call needs, throwing a FormulaError if the formula cannot fit it; evaluate then
 * converts the arguments into slots and calls the procedure, or returns an error value if an
 * argument is refused.
 */
#include "Evaluation.h"

#include "ArgumentConversion.h"
#include "ProcedureCall.h"

#include <memory>
#include <vector>

namespace xlhost {

namespace {

std::string registeredNames() {
  std::string names;
  for (const auto& r : registrations()) {
    // Skips registrations without a worksheet name and those for which findFunction gives another
    // entry, so a name registered twice is listed once.
    if (r.functionName.empty() || findFunction(r.functionName) != &r) continue;
    names += names.empty() ? "" : ", ";
    names += r.functionName;
  }
  return names.empty() ? "the add-in registered none" : "registered: " + names;
}

}  // namespace

BoundFormula bindFormula(const Formula& formula) {
  const Registration* r = findFunction(formula.functionName);
  if (r == nullptr)
    throw FormulaError(formula.namePosition,
                       "no registered function is named \"" + formula.functionName + "\" (" + registeredNames() + ")");
  BoundFormula bound;
  bound.formula = formula;
  bound.functionName = r->functionName;
  bound.procedure = r->procedure;
  bound.address = r->address;
  try {
    bound.signature = parseTypeText(r->typeText);
  } catch (const std::invalid_argument& e) {
    // Rethrown as a FormulaError, so a type text that cannot be parsed is reported like other
    // faults of the formula.
    throw FormulaError(formula.namePosition, r->functionName + " cannot be called: " + e.what());
  }
  const std::size_t wanted = bound.signature.parameters.size();
  // Too few arguments are allowed. With two parameters and three arguments, index 2 is the first
  // one too many, and the error points there.
  if (formula.arguments.size() > wanted)
    throw FormulaError(formula.arguments[wanted].position,
                       r->functionName + " takes " + std::to_string(wanted) + " argument" + (wanted == 1 ? "" : "s") +
                           "; the formula gives " + std::to_string(formula.arguments.size()));
  return bound;
}

Evaluation evaluate(const BoundFormula& bound) {
  // Each slot has its own allocation, so pointers into it, such as text.c_str(), stay valid while
  // the vector grows.
  std::vector<std::unique_ptr<ArgumentSlot>> slots;
  const auto& parameters = bound.signature.parameters;
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    // Arguments the formula leaves off at the end are passed as missing.
    const Value argument = k < bound.formula.arguments.size() ? bound.formula.arguments[k].value : Value::missing();
    auto slot = std::make_unique<ArgumentSlot>();
    if (auto refused = convertArgument(parameters[k], argument, *slot)) {
      Evaluation e;
      e.value = Value::ofError(refused->error);
      e.refusal = "argument " + std::to_string(k + 1) + " (letter " + std::string(1, static_cast<char>(parameters[k])) +
                  ") is " + refused->why + ": " + errorLiteral(refused->error) + " without calling " +
                  bound.functionName;
      return e;
    }
    slots.push_back(std::move(slot));
  }
  const ProcedureResult result = callProcedure(bound.address, bound.signature, slots);
  Evaluation e;
  e.value = result.value;
  e.record = result.record;
  e.called = true;
  return e;
}

}  // namespace xlhost
