#include "QuoteReading.h"

#include <array>
#include <string>

#include "CellReading.h"
#include "TextNumber.h"
#include "VecMat/ErrorText.h"

namespace brantel {

using namespace pontix::v0_1_0;

namespace {

constexpr const char* columnNames[5] = {"maturity", "strike", "vol", "rate", "dividend"};
constexpr const char* quoteShape =
    "a quote needs maturity, strike and vol, then optionally rate and dividend";

std::uint16_t kindOf(const xlOper4& value) {
  return static_cast<std::uint16_t>(value.xltype & ~(xlbitXLFree | xlbitDLLFree));
}

bool blank(const xlOper4& cell) {
  const auto kind = kindOf(cell);
  return kind == xltypeNil || kind == xltypeMissing;
}

bool wordText(const xlOper4& cell) {
  if (kindOf(cell) != xltypeStr || cell.val.str == nullptr) return false;
  const std::string text(cell.val.str + 1, static_cast<unsigned char>(cell.val.str[0]));
  return readTextNumber(text).reading == TextNumber::Reading::notANumber;
}

}  // namespace

std::vector<Tarvik::MarketQuote> readQuotes(const xlOperand* quotes) {
  if (quotes == nullptr || kindOf(*quotes) == xltypeMissing) {
    raiseError(std::string("quotes is omitted: give a range of one quote a row; ") + quoteShape);
  }
  if (!quotes->isArrayKind()) {
    raiseError(std::string("quotes must be a range of 3 to 5 columns, one quote a row; ") + quoteShape);
  }
  if (quotes->val.array.lparray == nullptr) raiseError("quotes is a range whose cells the host did not pass");
  const ConstCellMatrixRef cells = quotes->get<ConstCellMatrixRef>();
  if (cells.columns() < 3 || cells.columns() > 5) {
    raiseError("quotes must have 3 to 5 columns, got " + std::to_string(cells.columns()) + "; " + quoteShape);
  }
  std::vector<Tarvik::MarketQuote> out;
  bool first = true;
  for (std::size_t i = 0; i < cells.rows(); ++i) {
    bool empty = true, header = true;
    for (std::size_t j = 0; j < cells.columns(); ++j) {
      empty = empty && blank(cells(i, j));
      header = header && wordText(cells(i, j));
    }
    if (empty) continue;
    const bool skip = first && header;
    first = false;
    if (skip) continue;
    const std::string row = std::to_string(i + 1);
    std::array<double, 5> numbers{};
    for (std::size_t j = 0; j < cells.columns(); ++j) {
      const xlOper4& cell = cells(i, j);
      if (blank(cell)) {
        if (j < 3) {
          raiseError("quotes: row " + row + " has no " + columnNames[j] + " (column " + std::to_string(j + 1) +
                     " is blank): " + quoteShape);
        }
        continue;
      }
      numbers[j] = readNumber(&cell, std::string("quotes: ") + columnNames[j] + " (row " + row + ")");
    }
    out.push_back({numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], i + 1});
  }
  return out;
}

std::optional<Tarvik::HestonNumbers> readStart(const xlOperand* start) {
  if (start == nullptr || blank(*start)) return std::nullopt;
  static constexpr const char* names[5] = {"kappa", "theta", "sigma", "rho", "v0"};
  const std::size_t rows = start->isArrayKind() ? start->val.array.rows : 1;
  const Tarvik::MatrixPtr column = readLeadingColumn(DataRange{start}, "start", names);
  if (rows != 5 || column->size1 != 5 || column->size2 != 1) {
    raiseError("start needs 5 numbers {kappa; theta; sigma; rho; v0} in a column, got " + std::to_string(rows) +
               (rows == 1 ? " row" : " rows"));
  }
  Tarvik::HestonNumbers s{};
  for (std::size_t k = 0; k < 5; ++k) s[k] = (*column)(k, 0);
  return s;
}

}  // namespace brantel
