// The references file: id,value,uncertainty,seconds,"method" a row, values
// with 17 digits so that a re-run of the table reads what was computed.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CsvFields.h"
#include "TrustReference.h"

namespace bench {

namespace {

// Stores references as CSV and loads them back, one line a row. This helper wraps the method text
// in quotes and doubles the quotes inside it, so a"b becomes "a""b" and commas in the text do not
// split the field. Reading skips the header and blank lines and throws on a line with fewer than
// five fields.
std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (char ch : s) {
    q += ch;
    if (ch == '"') {
      q += '"';
    }
  }
  return q + "\"";
}

}  // namespace

std::vector<TrustReference> readReferences(const std::string& path) {
  std::vector<TrustReference> rows;
  std::ifstream in(path);
  // A file that cannot be opened counts as holding no references, not as an error.
  if (!in) {
    return rows;
  }
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (line.empty()) {
      continue;
    }
    const std::vector<std::string> f = csvFields(line);
    if (f.size() < 5) {
      throw std::runtime_error("bad line in " + path + ": " + line);
    }
    TrustReference r;
    r.id = f[0];
    r.value = std::stod(f[1]);
    r.uncertainty = std::stod(f[2]);
    r.seconds = std::stod(f[3]);
    r.method = f[4];
    rows.push_back(r);
  }
  return rows;
}

void writeReferences(const std::string& path, const std::vector<TrustReference>& rows) {
  std::ofstream out(path);
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
  out << "id,value,uncertainty,seconds,method\n";
  for (const TrustReference& r : rows) {
    char numbers[128];
    // Uncertainty and seconds keep three significant digits, so 0.00123456 is stored as 0.00123.
    std::snprintf(numbers, sizeof numbers, "%.17g,%.3g,%.3g", r.value, r.uncertainty, r.seconds);
    out << r.id << ',' << numbers << ',' << quoted(r.method) << '\n';
  }
}

}  // namespace bench
