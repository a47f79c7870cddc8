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
}  // namespace

}  // namespace testaddin

PONTIX_ADDIN("Pontix Test Addin");
