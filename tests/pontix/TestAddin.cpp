// A small add-in, set up the way a real one is: registrars and the add-in's
// initialiser are static objects of the program.
#include "TestAddin.h"

namespace testaddin {

using namespace pontix::v0_1_0;

xlOper4* eightArguments(const char*, DataRange, DataRange, std::int32_t, double, double, double, double) {
  return resultSlot();
}

xlOper4* oneArgument(double value) { return returnValue(xlOper4(value)); }

xlOper4* noArguments() { return returnText("none"); }

xlOper4* namedArguments(const char*, DataRange, const xlOperand*, std::int32_t, double, double, double, double) {
  return resultSlot();
}

xlOper4* namedArgument(double value) { return returnValue(xlOper4(value)); }

namespace {
// Defined ahead of PONTIX_ADDIN on purpose: the registrar itself runs the
// add-in's initialiser first.
const FunctionRegistrar eight("X_Eight", &eightArguments, "Eight arguments, like the pricing function");
}  // namespace

const bool namedBeforeInitialiserObject = [] {
  try {
    return detail::ExcelHost::instance().name == "Pontix Test Addin";
  } catch (...) {
    return false;
  }
}();

namespace {
const FunctionRegistrar one("X_One", &oneArgument, "One number");
const FunctionRegistrar none("X_None", &noArguments, "");
const FunctionRegistrar named("X_Named", &namedArguments, "Prices with greeks",
                              {{"product", "Vanilla, Barrier or DNT"},
                               {"model", "Spot, rate and the rest"},
                               {"accuracy", "Omitted, a tolerance or a grid"},
                               {"callPut", "1 for a call"},
                               {"strike", "Strike"},
                               {"lowerBarrier", "Lower barrier"},
                               {"upperBarrier", "Upper barrier"},
                               {"rebate", "Rebate"}},
                              Threading::anyThread);
const FunctionRegistrar namedOne("X_NamedOne", &namedArgument, "", {{"x", "Any number"}},
                                 Threading::calculationThread);
}  // namespace

}  // namespace testaddin

PONTIX_ADDIN("Pontix Test Addin");
