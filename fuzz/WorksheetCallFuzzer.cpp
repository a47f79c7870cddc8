// The whole worksheet call in process: host records for the two ranges, a
// product name of any bytes and the five scalars go to X_Brantel; the result
// must be the thread's result slot holding a number array, a kit-owned text or
// an error value, and xlAutoFree must release it. When the input goes on, the
// same product, model and contract go to X_BrantelPrice with an accuracy
// argument of any kind, each of its other arguments kept or replaced by a cell
// or range of any kind, under the same oracle for a column of six; its texts
// must name no source file of the kit and no type name. Its last three
// arguments (curves, cash dividends, dates) are omitted, blank, a cell of any
// kind or a small table near a sensible one. Then the products X_Brantel lacks
// go to X_BrantelPrice on the same arguments, and a price and contract of any
// kind to X_BrantelImpliedVol.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzBytes.h"
#include "HostRecords.h"
#include "CellReading.h"
#include "WorksheetConversions.h"
#include "pontix/entryPoints.h"
#include "pontix/functionRegistry.h"
#include "pontix/xlOperand.h"
#include "request/RequestValidation.h"
#include "request/RequestLayout.h"

using namespace pontix::v0_1_0;
using brantel::fuzz::FuzzBytes;
using brantel::fuzz::HostRecords;

PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_Brantel(const char* productName, DataRange model, DataRange settings,
                                                 std::int32_t callPut, double strike, double lowerBarrier,
                                                 double upperBarrier, double rebate);
PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_BrantelPrice(const xlOperand* product, const xlOperand* model,
                                                      const xlOperand* accuracy, const xlOperand* callPut,
                                                      const xlOperand* strike, const xlOperand* lowerBarrier,
                                                      const xlOperand* upperBarrier, const xlOperand* rebate,
                                                      const xlOperand* method, const xlOperand* curves,
                                                      const xlOperand* dividends, const xlOperand* dates,
                                                      const xlOperand* pieces);
PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_BrantelRisk(const xlOperand* product, const xlOperand* model,
                                                     const xlOperand* accuracy, const xlOperand* callPut,
                                                     const xlOperand* strike, const xlOperand* lowerBarrier,
                                                     const xlOperand* upperBarrier, const xlOperand* rebate,
                                                     const xlOperand* method, const xlOperand* curves,
                                                     const xlOperand* dividends, const xlOperand* dates,
                                                     const xlOperand* pieces);
PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_BrantelImpliedVol(const xlOperand* price, const xlOperand* spot,
                                                           const xlOperand* rate, const xlOperand* dividend,
                                                           const xlOperand* maturity, const xlOperand* callPut,
                                                           const xlOperand* strike);

namespace {

const std::vector<double> typicalModel = {100, 0.05, 0.02, 1, 2, 0.04, 0.3, -0.7, 0.04};
const std::vector<double> typicalSettings = {4, 8, 4, 0};
const std::vector<double> typicalAccuracy = {4, 8, 4};

// Grids and step counts a single iteration can afford.
constexpr std::int32_t cheapVarianceIntervals = 12;
constexpr std::int32_t cheapLogSpotIntervals = 24;
constexpr std::int32_t cheapTimeSteps = 12;
// Each date is a stretch of the march of at least one step: a count of equal
// dates beyond this becomes one within it.
constexpr double cheapDates = 64;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "oracle: %s\n", what);
  std::abort();
}

std::string productName(FuzzBytes& in) {
  static const char* const names[] = {"Vanilla", "Barrier", "DNT"};
  const std::uint8_t mode = in.u8();
  switch (mode % 8) {
    case 5:
      return in.bytes(in.u16() % 400);
    case 6: {
      std::string name = names[mode / 8 % 3];
      name += in.bytes(in.u8() % 4);
      return name;
    }
    case 7:
      return "vanilla";
    default:
      return names[mode % 3];
  }
}

std::int32_t callPut(FuzzBytes& in) {
  const std::uint8_t mode = in.u8();
  switch (mode % 4) {
    case 0:
      return 1;
    case 1:
      return 0;
    case 2:
      return in.i32();
    default:
      return static_cast<std::int32_t>(mode / 4) - 32;
  }
}

// Settings that the request would accept but that would take seconds are
// replaced by cheap ones of the same kind; settings it rejects go through
// unchanged, since they are refused before any work.
const XLOPER* affordableSettings(const XLOPER* settings, HostRecords& records) {
  Tarvik::SchemeSettings s;
  try {
    // Read as X_Brantel reads them: only the first column's leading cells.
    s = Tarvik::readSchemeSettings(brantel::toLeadingColumn(DataRange{static_cast<const xlOper4*>(settings)},
                                                            Tarvik::settingsRowNames.size()));
  } catch (const std::exception&) {
    return settings;
  }
  if (s.varianceIntervals <= cheapVarianceIntervals && s.logSpotIntervals <= cheapLogSpotIntervals &&
      s.timeSteps <= cheapTimeSteps) {
    return settings;
  }
  const double cheap[] = {static_cast<double>(s.varianceIntervals % cheapVarianceIntervals + 1),
                          static_cast<double>(s.logSpotIntervals % cheapLogSpotIntervals + 1),
                          static_cast<double>(s.timeSteps % (cheapTimeSteps + 1)),
                          static_cast<double>(static_cast<std::int32_t>(s.solver))};
  FuzzBytes none(nullptr, 0);
  XLOPER column = records.array(none, 4, 1, {}, xltypeMulti);
  for (std::size_t k = 0; k < 4; ++k) {
    column.val.array.lparray[k].xltype = xltypeNum;
    column.val.array.lparray[k].val.num = cheap[k];
  }
  return records.keep(column);
}

// The default accuracy (omitted, blank or an empty range) and a tolerance may
// take long; so may a grid of three large numbers. Each becomes a cheap grid. Every other argument goes through:
// the conversion or the request refuses it before any work.
const XLOPER* affordableAccuracy(const XLOPER* accuracy, HostRecords& records) {
  Tarvik::MatrixPtr m;
  try {
    m = brantel::readAccuracy(static_cast<const xlOperand*>(accuracy));
  } catch (const std::exception&) {
    return accuracy;
  }
  const double cheapest[] = {cheapVarianceIntervals, cheapLogSpotIntervals, cheapTimeSteps};
  // An empty range asks for the default accuracy, as an omitted one does.
  if (m != nullptr && m->size1 * m->size2 > 0 && !(m->size1 == 1 && m->size2 == 1)) {
    if (m->size1 < 3 || m->size2 < 1) {
      return accuracy;
    }
    bool cheap = true;
    for (std::size_t k = 0; k < 3; ++k) {
      // A NaN goes through: the request must refuse it.
      cheap = cheap && !(std::fabs((*m)(k, 0)) > cheapest[k]);
    }
    if (cheap) {
      return accuracy;
    }
  }
  FuzzBytes none(nullptr, 0);
  XLOPER column = records.array(none, 3, 1, {}, xltypeMulti);
  for (std::size_t k = 0; k < 3; ++k) {
    const double wanted = m != nullptr && m->size1 >= 3 && m->size2 >= 1 && std::isfinite((*m)(k, 0))
                              ? std::fabs((*m)(k, 0))
                              : cheapest[k];
    column.val.array.lparray[k].xltype = xltypeNum;
    column.val.array.lparray[k].val.num = std::fmod(std::trunc(wanted), cheapest[k]) + 1;
  }
  return records.keep(column);
}

XLOPER numberRecord(double x) {
  XLOPER record{};
  record.xltype = xltypeNum;
  record.val.num = x;
  return record;
}

// The dates argument as one whole number of equal dates may ask for 100000
// stretches of at least a step each (60000 took a minute on the cheapest grid
// before a grid with fewer steps than dates was refused); a larger count than
// cheapDates becomes one within it, so that no refusal of the request's is
// needed to keep an iteration cheap. A range of times has a range's few rows.
const XLOPER* affordableDates(const XLOPER* dates, HostRecords& records) {
  Tarvik::MatrixPtr m;
  try {
    m = brantel::readOptionalTable(static_cast<const xlOperand*>(dates), "dates");
  } catch (const std::exception&) {
    return dates;
  }
  if (m == nullptr || m->size1 != 1 || m->size2 != 1 || !((*m)(0, 0) > cheapDates) || (*m)(0, 0) > 1e5 ||
      std::floor((*m)(0, 0)) != (*m)(0, 0)) {
    return dates;
  }
  return records.keep(numberRecord(std::fmod((*m)(0, 0), cheapDates) + 1));
}

// One of the schedule's arguments: omitted (a zero byte, so that an input
// that ends before them keeps its meaning), blank, a cell of any kind, a range
// of any shape near the first column's typical values, or a table of a few
// rows whose cells lie near typical(i, j) (the first byte's high bits pick
// the column count among the widths listed, the first the usual one).
const XLOPER* scheduleArgument(FuzzBytes& in, HostRecords& records, double typicalCell,
                               const std::vector<double>& typicalColumn, const std::vector<std::size_t>& widths,
                               const std::function<double(std::size_t, std::size_t)>& typical) {
  const std::uint8_t mode = in.u8();
  switch (mode % 8) {
    case 0: {
      XLOPER omitted{};
      omitted.xltype = xltypeMissing;
      return records.keep(omitted);
    }
    case 1: {
      XLOPER blank{};
      blank.xltype = xltypeNil;
      return records.keep(blank);
    }
    case 2:
    case 3:
      return records.keep(records.cell(in, typicalCell));
    case 4:
      return records.range(in, typicalColumn);
    default: {
      const std::size_t rows = in.u8() % 6 + (mode % 8 == 7 ? 0 : 1);
      const std::size_t columns = widths[mode / 8 % widths.size()];
      return records.keep(records.table(in, rows, columns, typical, xltypeMulti));
    }
  }
}

// X_BrantelRisk's table: fifteen rows of a name and a finite number.
void checkRiskTable(const XLOPER& result) {
  if (result.val.array.rows != 15 || result.val.array.columns != 2 || result.val.array.lparray == nullptr) {
    fail("sensitivities that are not fifteen rows of a name and a value");
  }
  for (std::size_t k = 0; k < 15; ++k) {
    const XLOPER& name = result.val.array.lparray[2 * k];
    const XLOPER& value = result.val.array.lparray[2 * k + 1];
    if ((name.xltype & xltypeStr) == 0 || value.xltype != xltypeNum || !std::isfinite(value.val.num)) {
      fail("a sensitivity's row that is not a name and a finite number");
    }
  }
}

void checkColumn(const XLOPER& result) {
  if (result.val.array.rows != 6 || result.val.array.columns != 1 || result.val.array.lparray == nullptr) {
    fail("a price with greeks that is not a column of six");
  }
  for (std::size_t k = 0; k < 6; ++k) {
    if (result.val.array.lparray[k].xltype != xltypeNum) {
      fail("a price with greeks whose cell is not a number");
    }
  }
  if (!std::isfinite(result.val.array.lparray[0].val.num)) {
    fail("a price that is not finite");
  }
}

// Either function's result: the slot, a table or column, a text or an error value; released by xlAutoFree.
template <class CheckArray>
void checkResult(xlOper4* result, xlOper4* slot, CheckArray checkArray) {
  if (result != slot) {
    fail("the result is not this thread's result slot");
  }
  switch (result->xltype) {
    case xltypeMulti | xlbitDLLFree:
      checkArray(*result);
      break;
    case xltypeStr | xlbitDLLFree:
      if (result->val.str == nullptr || result->val.str[0] == 0) {
        fail("an empty failure text");
      }
      break;
    case xltypeErr:
      break;
    default:
      fail("the slot holds neither a table, a text nor an error value");
  }
  xlAutoFree(result);
  if (result->xltype != xltypeMissing) {
    fail("xlAutoFree left the result in place");
  }
}

// One of X_BrantelPrice's value arguments: mostly the value X_Brantel got,
// else a cell of any kind or a range.
const XLOPER* valueArgument(FuzzBytes& in, HostRecords& records, const XLOPER& usual, double typical) {
  switch (in.u8() % 4) {
    case 1:
    case 2:
      return records.keep(records.cell(in, typical));
    case 3:
      return records.range(in, {typical});
    default:
      return records.keep(usual);
  }
}

// X_BrantelPrice and the functions after it say what a cell holds in the user's words: never a source file
// (the core's or the kit's), a line in one, or a type name, and no line end. A word that the input's own
// texts hold may come back quoted.
void checkPriceText(const xlOper4& result, const HostRecords& records, const std::string& name) {
  if (result.xltype != (xltypeStr | xlbitDLLFree)) {
    return;
  }
  const std::string text = result.castValue<std::string>();
  static const char* const internal[] = {".cpp", ".h(", ".h :", " : Line ", "xltype", "xlerr", "pontix::",
                                         "lexical cast", "std::"};
  for (const char* word : internal) {
    if (text.find(word) != std::string::npos && name.find(word) == std::string::npos && !records.anyTextHolds(word)) {
      std::fprintf(stderr, "text: %s\n", text.c_str());
      fail("a new function's text names a source file, a line or a type");
    }
  }
  if (!text.empty() && text.back() == '\n' && !records.anyTextHolds("\n")) {
    std::fprintf(stderr, "text: %s\n", text.c_str());
    fail("a new function's text ends with a line end");
  }
}

void checkTable(const XLOPER& result) {
  const std::size_t rows = result.val.array.rows;
  const std::size_t columns = result.val.array.columns;
  // At least two grid nodes each way, plus the grid row and column.
  if (rows < 3 || columns < 3 || result.val.array.lparray == nullptr) {
    fail("a table smaller than two nodes each way");
  }
  const XLOPER* cells = result.val.array.lparray;
  for (std::size_t k = 0; k < rows * columns; ++k) {
    if (cells[k].xltype != xltypeNum) {
      fail("a table cell that is not a number");
    }
    if (!std::isfinite(cells[k].val.num)) {
      fail("a table cell that is not finite");
    }
  }
  // The variance grid down the first column and the spot grid along the first row rise.
  for (std::size_t i = 2; i < rows; ++i) {
    if (!(cells[(i - 1) * columns].val.num < cells[i * columns].val.num)) {
      fail("a variance grid that does not rise");
    }
  }
  for (std::size_t j = 2; j < columns; ++j) {
    if (!(cells[j - 1].val.num < cells[j].val.num)) {
      fail("a spot grid that does not rise");
    }
  }
}

// X_BrantelImpliedVol's result: a finite volatility of at least 0 in the slot,
// a text or an error value.
void checkVolatility(xlOper4* result, xlOper4* slot) {
  if (result != slot) {
    fail("the implied volatility is not this thread's result slot");
  }
  if (result->xltype == xltypeNum) {
    if (!(std::isfinite(result->val.num) && result->val.num >= 0)) {
      fail("an implied volatility that is not a finite number of at least 0");
    }
    return;
  }
  if (result->xltype == xltypeErr) {
    return;
  }
  checkResult(result, slot, [](const XLOPER&) { fail("an implied volatility that is an array"); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static xlOper4* const slot = resultSlot();
  FuzzBytes in(data, size);
  HostRecords records;

  const std::string name = productName(in);
  const XLOPER* model = records.range(in, typicalModel);
  const XLOPER* settings = affordableSettings(records.range(in, typicalSettings), records);
  const std::int32_t side = callPut(in);
  const double strike = brantel::fuzz::decodeNumber(in, 100);
  const double lower = brantel::fuzz::decodeNumber(in, 80);
  const double upper = brantel::fuzz::decodeNumber(in, 120);
  const double rebate = brantel::fuzz::decodeNumber(in, 0.5);

  xlOper4* result = X_Brantel(name.c_str(), DataRange{static_cast<const xlOper4*>(model)},
                              DataRange{static_cast<const xlOper4*>(settings)}, side, strike, lower, upper, rebate);
  // For looking at what the seeds reach: BRANTEL_FUZZ_SHOW=1 prints each result.
  static const bool show = std::getenv("BRANTEL_FUZZ_SHOW") != nullptr;
  if (show) {
    std::fprintf(stderr, "[%s] callPut %d strike %.17g barriers %.17g %.17g rebate %.17g\n", name.c_str(), side,
                 strike, lower, upper, rebate);
    for (const XLOPER* range : {model, settings}) {
      try {
        const auto m = brantel::toMatrix(DataRange{static_cast<const xlOper4*>(range)});
        for (std::size_t i = 0; i < m->size1; ++i) {
          std::fprintf(stderr, " %.17g", m->size2 > 0 ? (*m)(i, 0) : 0.0);
        }
        std::fprintf(stderr, "\n");
      } catch (const std::exception& e) {
        std::fprintf(stderr, " %s", e.what());
      }
    }
    std::fprintf(stderr, "-> 0x%04x %s\n", result->xltype,
                 result->xltype == (xltypeStr | xlbitDLLFree) ? result->castValue<std::string>().c_str() : "");
    if (result->xltype == (xltypeMulti | xlbitDLLFree)) {
      for (std::size_t j = 0; j < result->val.array.columns; ++j) {
        std::fprintf(stderr, " %.17g", result->val.array.lparray[j].val.num);
      }
      std::fprintf(stderr, "\n");
    }
  }
  checkResult(result, slot, checkTable);

  if (in.u8() % 2 == 1) {
    const XLOPER* askedAccuracy = records.range(in, typicalAccuracy);
    const XLOPER* accuracy = affordableAccuracy(askedAccuracy, records);
    const XLOPER* product = valueArgument(in, records, records.text(name, xltypeStr), 1);
    const XLOPER* priceCallPut = valueArgument(in, records, numberRecord(side), 1);
    const XLOPER* priceStrike = valueArgument(in, records, numberRecord(strike), 100);
    const XLOPER* priceLower = valueArgument(in, records, numberRecord(lower), 80);
    const XLOPER* priceUpper = valueArgument(in, records, numberRecord(upper), 120);
    const XLOPER* priceRebate = valueArgument(in, records, numberRecord(rebate), 0.5);
    // The method: omitted, one of the three names (the scheme's work stays
    // within affordableAccuracy's), or a cell of any kind.
    const char* const methods[] = {"auto", "pde", "analytic"};
    const std::uint8_t pick = in.u8();
    XLOPER omitted{};
    omitted.xltype = xltypeMissing;
    const XLOPER* method = pick % 5 == 0   ? records.keep(omitted)
                           : pick % 5 == 4 ? valueArgument(in, records, omitted, 1)
                                           : records.keep(records.text(methods[pick % 5 - 1], xltypeStr));
    // "analytic" runs no scheme: a tolerance goes through as asked, to the formula or its refusals.
    if (pick % 5 == 3) {
      accuracy = askedAccuracy;
    }
    // The products X_Brantel does not know ("Bermudan" the latest), priced
    // after the first call on the same arguments; their byte comes just after
    // the method's, as before the schedule's arguments came.
    const char* const laterProducts[] = {"American", "KnockIn", "Touch"};
    const std::uint8_t later = in.u8();
    const char* const laterName = later % 4 != 0    ? laterProducts[later % 4 - 1]
                                  : (later & 4) != 0 ? "Bermudan"
                                                     : nullptr;
    // The schedule: curve pillars a quarter apart with a rate and a yield,
    // cash dividends of 2 every half year, a barrier's or Bermudan's dates as
    // a count (4) or times 0.15 apart down a column or along a row.
    const XLOPER* curves =
        scheduleArgument(in, records, 1, {0.5, 1}, {3, 2, 1, 4}, [](std::size_t i, std::size_t j) {
          return j == 0 ? 0.25 * static_cast<double>(i + 1) : j == 1 ? 0.05 : 0.02;
        });
    const XLOPER* dividends =
        scheduleArgument(in, records, 2, {0.5, 1}, {2, 1, 3}, [](std::size_t i, std::size_t j) {
          return j == 0 ? 0.25 + 0.5 * static_cast<double>(i) : 2.0;
        });
    const XLOPER* dates = affordableDates(
        scheduleArgument(in, records, 4, {0.15, 0.3, 0.45, 0.6}, {1, 5, 2},
                         [](std::size_t i, std::size_t j) { return 0.15 * static_cast<double>(i + j + 1); }),
        records);
    // Piecewise κ, θ, σ, ρ: pieces a quarter apart near the typical model.
    const XLOPER* pieces =
        scheduleArgument(in, records, 1, {0.5, 1}, {5, 4, 1}, [](std::size_t i, std::size_t j) {
          const double typical[] = {0.0, 2.0, 0.04, 0.3, -0.7};
          return j == 0 ? 0.25 * static_cast<double>(i + 1) : typical[j % 5];
        });
    // Bates's jumps: a model of twelve rows, its last three near a usual
    // crash jump, read after the older arguments so that their seeds keep
    // their meaning.
    const XLOPER* priceModel = model;
    if (in.u8() % 3 == 1) {
      std::vector<double> typicalBates = typicalModel;
      typicalBates.insert(typicalBates.end(), {0.5, -0.1, 0.15});
      priceModel = records.range(in, typicalBates);
    }
    const auto operand = [](const XLOPER* record) { return static_cast<const xlOperand*>(record); };
    result = X_BrantelPrice(operand(product), operand(priceModel), operand(accuracy), operand(priceCallPut),
                            operand(priceStrike), operand(priceLower), operand(priceUpper), operand(priceRebate),
                            operand(method), operand(curves), operand(dividends), operand(dates), operand(pieces));
    const auto showPrice = [&](const char* product) {
      if (show) {
        std::fprintf(stderr, "X_BrantelPrice %s -> 0x%04x %s\n", product, result->xltype,
                     result->xltype == (xltypeStr | xlbitDLLFree) ? result->castValue<std::string>().c_str() : "");
        if (result->xltype == (xltypeMulti | xlbitDLLFree)) {
          std::fprintf(stderr, " price %.17g error %.3g\n", result->val.array.lparray[0].val.num,
                       result->val.array.lparray[5].val.num);
        }
      }
    };
    showPrice(name.c_str());
    checkPriceText(*result, records, name);
    checkResult(result, slot, checkColumn);

    if (laterName != nullptr) {
      const XLOPER* laterProduct = records.keep(records.text(laterName, xltypeStr));
      result = X_BrantelPrice(operand(laterProduct), operand(priceModel), operand(accuracy), operand(priceCallPut),
                              operand(priceStrike), operand(priceLower), operand(priceUpper), operand(priceRebate),
                              operand(method), operand(curves), operand(dividends), operand(dates),
                              operand(pieces));
      showPrice(laterName);
      checkPriceText(*result, records, name);
      checkResult(result, slot, checkColumn);
    }
    // The sensitivities on the same arguments, now and then (read after the
    // older choices, so that their seeds keep their meaning).
    if (in.u8() % 4 == 1) {
      result = X_BrantelRisk(operand(product), operand(priceModel), operand(accuracy), operand(priceCallPut),
                             operand(priceStrike), operand(priceLower), operand(priceUpper), operand(priceRebate),
                             operand(method), operand(curves), operand(dividends), operand(dates), operand(pieces));
      if (show) {
        std::fprintf(stderr, "X_BrantelRisk %s -> 0x%04x %s\n", name.c_str(), result->xltype,
                     result->xltype == (xltypeStr | xlbitDLLFree) ? result->castValue<std::string>().c_str() : "");
      }
      checkPriceText(*result, records, name);
      checkResult(result, slot, checkRiskTable);
    }
  }

  // The implied volatility of a price near the call's value, each argument
  // kept typical or replaced by a cell or range of any kind.
  if (in.u8() % 2 == 1) {
    const XLOPER* price = valueArgument(in, records, numberRecord(brantel::fuzz::decodeNumber(in, 10)), 10);
    const XLOPER* spot = valueArgument(in, records, numberRecord(100), 100);
    const XLOPER* rate = valueArgument(in, records, numberRecord(0.05), 0.05);
    const XLOPER* dividend = valueArgument(in, records, numberRecord(0.02), 0.02);
    const XLOPER* maturity = valueArgument(in, records, numberRecord(1), 1);
    const XLOPER* volCallPut = valueArgument(in, records, numberRecord(side), 1);
    const XLOPER* volStrike = valueArgument(in, records, numberRecord(strike), 100);
    const auto operand = [](const XLOPER* record) { return static_cast<const xlOperand*>(record); };
    result = X_BrantelImpliedVol(operand(price), operand(spot), operand(rate), operand(dividend), operand(maturity),
                                 operand(volCallPut), operand(volStrike));
    checkPriceText(*result, records, name);
    checkVolatility(result, slot);
  }
  return 0;
}
