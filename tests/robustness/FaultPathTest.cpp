// Inputs that would reach an error path of the numerical library, whose
// default handler ends the process: each worksheet call runs in a child, which
// must exit normally with a clear text in the cell.
#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LoadedAddin.h"
#include "VecMat/SparseMatrix.h"

#if defined(__SANITIZE_ADDRESS__)
#define BRANTEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRANTEL_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

using robustness::Column;
using robustness::LoadedAddin;
using robustness::runInChild;

struct Call {
  const char* what;
  const char* product;
  std::vector<double> model;
  std::vector<double> settings;
  double strike, lower, upper;
  const char* expected;  // a part of the cell's text
};

std::string priceInChild(const Call& c) {
  const LoadedAddin& addin = LoadedAddin::instance();
  const Column model(c.model);
  const Column settings(c.settings);
  pontix::v0_1_0::XLOPER* result = addin.price(c.product, &model.range, &settings.range, 1, c.strike, c.lower,
                                               c.upper, 0);
  std::string cell = robustness::describe(*result);
  addin.release(result);
  return cell;
}

std::vector<double> modelWith(std::size_t row, double x) {
  std::vector<double> model = robustness::standardModel;
  model[row] = x;
  return model;
}

void expectCleanText(const Call& c, const robustness::ChildOutcome& outcome) {
  ASSERT_TRUE(outcome.exited) << c.what << ": the child was killed by signal " << outcome.status;
  EXPECT_EQ(outcome.status, 0) << c.what;
  EXPECT_EQ(outcome.cell.rfind("text: ", 0), 0u) << c.what << ": " << outcome.cell;
  EXPECT_NE(outcome.cell.find(c.expected), std::string::npos) << c.what << ": " << outcome.cell;
}

TEST(FaultPaths, InputsThatWouldReachTheLibrarysErrorHandlerGiveATextInstead) {
  const std::vector<double>& model = robustness::standardModel;
  const double tiny = std::numeric_limits<double>::denorm_min();
  const std::vector<Call> calls = {
      // Sparse matrices of this size would not fit in memory, and GSL aborts when an allocation fails.
      {"grid far too large", "Vanilla", model, {2000, 2000, 10, 0}, 100, 0, 0,
       "the grid is too large: 2001 x 2001 nodes, at most 250000"},
      {"grid past 32-bit indices", "Vanilla", model, {2147483647, 2147483647, 1, 0}, 100, 0, 0,
       "the grid is too large"},
      {"intervals past any integer", "Vanilla", model, {1e19, 10, 1, 0}, 100, 0, 0, "must be a whole number"},
      {"time steps past the cap", "Vanilla", model, {4, 8, 2e6, 0}, 100, 0, 0, "time steps (row 3) must be from 0"},
      // Grids whose nodes rounding collapses give flat elements, whose singular
      // maps the library's LU solve refuses by aborting.
      {"variance range of a few subnormals", "DNT", {100, 0.05, 0, 1, 2, tiny, 0, 0, tiny}, {20, 8, 2, 0}, 100, 80,
       120, "the variance grid is too fine for double precision"},
      {"barriers a few rounding steps apart", "DNT", model, {4, 60, 2, 0}, 100, 100, 100.0000000000003,
       "log-spot grid is too fine"},
      // The interpolation solves one 2 x 2 system per element.
      {"spot outside the barriers", "Barrier", model, {4, 8, 2, 0}, 100, 110, 130, "interpolation failed"},
      {"variance far above its range", "Vanilla", modelWith(8, 50), {4, 8, 2, 0}, 100, 0, 0, ""},
  };
  for (const Call& c : calls) {
    expectCleanText(c, runInChild([&] { return priceInChild(c); }));
  }
}

#ifndef BRANTEL_ADDRESS_SANITIZER
// AddressSanitizer maps terabytes of shadow memory, so these run in the plain build only.

// A sparse matrix whose storage cannot be had, whatever the system's overcommit
// policy: GSL's allocation would fail inside the library.
TEST(FaultPaths, SparseMatrixThatCannotBeAllocatedRaisesBadAlloc) {
  const auto outcome = runInChild([] {
    try {
      const Tarvik::SparseMatrix huge(std::size_t{1} << 33, std::size_t{1} << 33);
      return std::string("allocated");
    } catch (const std::bad_alloc&) {
      return std::string("bad_alloc");
    }
  }, std::size_t{1} << 30);
  ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.status;
  EXPECT_EQ(outcome.cell, "bad_alloc");
}

// The largest grid the request accepts, in a process with little memory left:
// whichever allocation fails, the cell says so.
TEST(FaultPaths, LargestGridWithoutEnoughMemoryGivesAText) {
  const Call c{"largest grid, 256 MB left", "Vanilla", robustness::standardModel, {499, 499, 1, 0}, 100, 0, 0,
               "std::bad_alloc"};
  expectCleanText(c, runInChild([&] { return priceInChild(c); }, std::size_t{256} << 20));
}
#endif

}  // namespace
