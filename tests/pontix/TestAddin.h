#pragma once
// The worksheet functions the test add-in registers while the test program loads.

#include <cstdint>

#include "pontix/pontix.h"

namespace testaddin {

using pontix::v0_1_0::DataRange;
using pontix::v0_1_0::xlOper4;

xlOper4* eightArguments(const char* product, DataRange model, DataRange settings, std::int32_t callPut,
                        double strike, double lower, double upper, double rebate);
xlOper4* oneArgument(double value);
// Registered with its own argument names and help texts, for any thread.
xlOper4* namedArguments(const char* product, DataRange model, const pontix::v0_1_0::xlOperand* accuracy,
                        std::int32_t callPut, double strike, double lower, double upper, double rebate);
// Registered with its own argument name, for the calculation thread only.
xlOper4* namedArgument(double value);
xlOper4* noArguments();

// Whether the add-in's name was set when a static object defined after the
// first registrar, and before the add-in's own initialiser object, was made.
extern const bool namedBeforeInitialiserObject;

}  // namespace testaddin
