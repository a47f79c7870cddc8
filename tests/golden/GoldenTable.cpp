/*
 * Prices a golden case and converts its outcome to text and back. runGoldenCase turns a standard
 * exception into an error text, so failures can be recorded like tables. formatOutcome writes a
 * descriptive line, then the error or the cells row by row; parseOutcome skips that line and
 * rebuilds the same outcome.
 */
#include "GoldenTable.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "VecMat/Matrix.h"
#include "request/PriceRequest.h"

namespace {

Tarvik::MatrixPtr column(const double* values, std::size_t n) {
  Tarvik::MatrixPtr m = Tarvik::makeMatrix(n, 1);
  for (std::size_t k = 0; k < n; ++k) {
    (*m)(k, 0) = values[k];
  }
  return m;
}

std::string hex(double x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", x);
  return buffer;
}

}  // namespace

GoldenOutcome runGoldenCase(const GoldenCase& c) {
  GoldenOutcome outcome;
  try {
    const Tarvik::MatrixPtr table =
        Tarvik::priceRequest(c.product, column(c.model, 9), column(c.settings, 4), c.callPut, c.strike,
                             c.lowerBarrier, c.upperBarrier, c.rebate);
    outcome.rows = table->size1;
    outcome.columns = table->size2;
    for (std::size_t i = 0; i < table->size1; ++i) {
      for (std::size_t j = 0; j < table->size2; ++j) {
        outcome.cells.push_back((*table)(i, j));
      }
    }
  } catch (const std::exception& e) {
    outcome.error = e.what();
    // The added newline keeps the error non-empty even when the exception's text is empty, and a
    // non-empty error is what marks a failed pricing.
    if (outcome.error.empty() || outcome.error.back() != '\n') {
      outcome.error += '\n';
    }
  }
  return outcome;
}

std::string formatOutcome(const GoldenCase& c, const GoldenOutcome& outcome) {
  std::ostringstream out;
  out << "# " << c.name << ": " << c.product << (c.callPut >= 1 ? " call" : " put") << " K " << c.strike << " L "
      << c.lowerBarrier << " U " << c.upperBarrier << " rebate " << c.rebate << ", grid " << c.settings[0] << " "
      << c.settings[1] << " " << c.settings[2] << ", solver " << c.settings[3] << "\n";
  if (!outcome.error.empty()) {
    // The core's texts end with a newline.
    out << "error " << outcome.error;
    return out.str();
  }
  out << "table " << outcome.rows << " " << outcome.columns << "\n";
  for (std::size_t i = 0; i < outcome.rows; ++i) {
    for (std::size_t j = 0; j < outcome.columns; ++j) {
      out << (j == 0 ? "" : " ") << hex(outcome.cells[i * outcome.columns + j]);
    }
    out << "\n";
  }
  return out.str();
}

GoldenOutcome parseOutcome(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  // Only lines starting with # are skipped. An empty line ends the loop and is then refused as a
  // bad header.
  do {
    if (!std::getline(in, line)) {
      throw std::runtime_error("golden data: no outcome line");
    }
  } while (!line.empty() && line[0] == '#');
  GoldenOutcome outcome;
  if (line.rfind("error ", 0) == 0) {
    // getline dropped the newline, so it is put back to match the text runGoldenCase produces.
    outcome.error = line.substr(6) + "\n";
    return outcome;
  }
  std::istringstream header(line);
  std::string word;
  if (!(header >> word >> outcome.rows >> outcome.columns) || word != "table") {
    throw std::runtime_error("golden data: bad header \"" + line + "\"");
  }
  std::string cell;
  // Words go through strtod because stream extraction does not dependably read hexadecimal
  // floating point. The whole word must be consumed, so 0x1p+0z is refused.
  while (in >> cell) {
    char* end = nullptr;
    const double x = std::strtod(cell.c_str(), &end);
    if (end == cell.c_str() || *end != '\0') {
      throw std::runtime_error("golden data: bad number \"" + cell + "\"");
    }
    outcome.cells.push_back(x);
  }
  // Line breaks between cells are not checked, only the total: a header of 1 2 followed by one
  // number raises.
  if (outcome.cells.size() != outcome.rows * outcome.columns) {
    throw std::runtime_error("golden data: cell count does not match the header");
  }
  return outcome;
}
