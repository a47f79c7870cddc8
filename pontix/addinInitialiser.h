#pragma once
// The add-in's static initialiser: the registry exists, the host binding is
// made and carries the add-in's name, before any function is registered.
//
// The add-in names itself once, at namespace scope in one of its sources:
//   PONTIX_ADDIN("Pontix Test Addin");
// That defines addinName, constant-initialised and so readable from any static
// constructor, and a static object that runs initialiseAddin() while the
// library loads. Every FunctionRegistrar runs initialiseAddin() before it
// enters its function, so the initialiser comes first whatever the order of
// the add-in's sources.

#include "pontix/visibility.h"

PONTIX_HIDDEN_BEGIN
namespace pontix::v0_1_0 {

// The add-in's name as the host shows it; defined by PONTIX_ADDIN.
extern const char* const addinName;

// Once per process: creates the registry and binds to the host, naming the
// binding addinName. A binding failure ends here, not the process; the next
// use of the binding tries again and then takes the name too.
void initialiseAddin() noexcept;

struct AddinInitialiser {
  AddinInitialiser() noexcept { initialiseAddin(); }
};

}  // namespace pontix::v0_1_0
PONTIX_HIDDEN_END

#define PONTIX_ADDIN(name)                                                    \
  constinit const char* const ::pontix::v0_1_0::addinName = name;             \
  namespace {                                                                 \
  [[maybe_unused]] const ::pontix::v0_1_0::AddinInitialiser pontixAddinInitialiser; \
  }                                                                           \
  static_assert(true, "PONTIX_ADDIN ends with a semicolon")
