#include "QuoteReading.h"

#include <array>
#include <cctype>
#include <cmath>
#include <span>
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

namespace {

constexpr const char* startNames[8] = {"kappa", "theta", "sigma", "rho", "v0", "jump_intensity", "jump_mean",
                                       "jump_vol"};

// The start's numbers in a column, as many as names.
std::optional<std::vector<double>> readStartColumn(const xlOperand* start, std::span<const char* const> names,
                                                   const char* shape) {
  if (start == nullptr || blank(*start)) return std::nullopt;
  const std::size_t n = names.size();
  const std::size_t rows = start->isArrayKind() ? start->val.array.rows : 1;
  const Tarvik::MatrixPtr column = readLeadingColumn(DataRange{start}, "start", names);
  if (rows != n || column->size1 != n || column->size2 != 1) {
    raiseError("start needs " + std::to_string(n) + " numbers " + shape + " in a column, got " +
               std::to_string(rows) + (rows == 1 ? " row" : " rows"));
  }
  std::vector<double> s(n);
  for (std::size_t k = 0; k < n; ++k) s[k] = (*column)(k, 0);
  return s;
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::optional<Tarvik::HestonNumbers> readStart(const xlOperand* start) {
  const std::optional<std::vector<double>> column =
      readStartColumn(start, std::span(startNames, 5), "{kappa; theta; sigma; rho; v0}");
  if (!column) return std::nullopt;
  Tarvik::HestonNumbers s{};
  for (std::size_t k = 0; k < 5; ++k) s[k] = (*column)[k];
  return s;
}

FittedModel readFittedModel(const xlOperand* model) {
  constexpr const char* need = "\"Heston\", \"Piecewise\" or \"Bates\"";
  std::string name = readOptionalName(model, "model", need);
  const auto first = name.find_first_not_of(" \t");
  const auto last = name.find_last_not_of(" \t");
  name = first == std::string::npos ? std::string() : lowered(name.substr(first, last - first + 1));
  if (name.empty() || name == "heston") return FittedModel::heston;
  if (name == "piecewise") return FittedModel::piecewise;
  if (name == "bates") return FittedModel::bates;
  raiseError(std::string("model must be ") + need + ", got \"" + readOptionalName(model, "model", need) + "\"");
}

Tarvik::ModelShape readModelShape(FittedModel model, const xlOperand* breaks, const xlOperand* piecewise) {
  Tarvik::ModelShape shape;
  shape.jumps = model == FittedModel::bates;
  const Tarvik::MatrixPtr times = readOptionalTable(breaks, "breaks");
  const std::string names = readOptionalName(piecewise, "piecewise", "names among kappa, theta, sigma, rho");
  if (model != FittedModel::piecewise) {
    if (times) raiseError("breaks are for the model \"Piecewise\" only: leave them blank for this model");
    if (names.find_first_not_of(" ,;\t") != std::string::npos) {
      raiseError("piecewise is for the model \"Piecewise\" only: leave it blank for this model");
    }
    return shape;
  }
  if (!times) raiseError("breaks: the model \"Piecewise\" needs its break times in years (e.g. 0.25)");
  if (times->size1 > 1 && times->size2 > 1) {
    raiseError("breaks must be one row or one column of times, got " + std::to_string(times->size1) + " rows and " +
               std::to_string(times->size2) + " columns");
  }
  for (std::size_t i = 0; i < times->size1; ++i) {
    for (std::size_t j = 0; j < times->size2; ++j) {
      if (!std::isnan((*times)(i, j))) shape.breaks.push_back((*times)(i, j));
    }
  }
  if (shape.breaks.empty()) raiseError("breaks: the model \"Piecewise\" needs its break times in years (e.g. 0.25)");
  static constexpr const char* known[4] = {"kappa", "theta", "sigma", "rho"};
  std::string word;
  bool any = false;
  auto take = [&]() {
    if (word.empty()) return;
    const std::string w = lowered(word);
    bool found = false;
    for (std::size_t k = 0; k < 4; ++k) {
      if (w == known[k]) {
        shape.piecewise[k] = true;
        found = true;
      }
    }
    if (!found) {
      raiseError("piecewise: \"" + word + "\" is not one of kappa, theta, sigma, rho (e.g. \"kappa,theta\")");
    }
    any = true;
    word.clear();
  };
  for (char c : names) {
    if (c == ',' || c == ';' || c == ' ' || c == '\t') {
      take();
    } else {
      word += c;
    }
  }
  take();
  if (!any) shape.piecewise[0] = true;
  return shape;
}

std::optional<std::vector<double>> readShapedStart(FittedModel model, const xlOperand* start) {
  if (model == FittedModel::bates) {
    return readStartColumn(start, std::span(startNames, 8),
                           "{kappa; theta; sigma; rho; v0; jump_intensity; jump_mean; jump_vol}");
  }
  return readStartColumn(start, std::span(startNames, 5), "{kappa; theta; sigma; rho; v0}");
}

}  // namespace brantel
