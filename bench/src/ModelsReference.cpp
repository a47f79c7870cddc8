#include "ModelsReference.h"

#include <fstream>
#include <vector>

#include "CsvFields.h"

namespace bench {

namespace {

std::size_t column(const std::vector<std::string>& header, const std::string& name) {
  for (std::size_t k = 0; k < header.size(); ++k) {
    if (header[k] == name) {
      return k;
    }
  }
  return header.size();
}

}  // namespace

std::optional<TableReference> readTableReference(const std::string& path, const std::string& id) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) {
    return std::nullopt;
  }
  const std::vector<std::string> header = csvFields(line);
  const std::size_t idAt = column(header, "id"), valueAt = column(header, "reference"),
                    uncertaintyAt = column(header, "uncertainty"), methodAt = column(header, "method");
  if (idAt == header.size() || valueAt == header.size()) {
    return std::nullopt;
  }
  while (std::getline(in, line)) {
    const std::vector<std::string> f = csvFields(line);
    if (f.size() != header.size() || f[idAt] != id) {
      continue;
    }
    TableReference r;
    r.value = std::stod(f[valueAt]);
    if (uncertaintyAt < f.size() && !f[uncertaintyAt].empty()) {
      r.uncertainty = std::stod(f[uncertaintyAt]);
    }
    if (methodAt < f.size()) {
      r.method = f[methodAt];
    }
    return r;
  }
  return std::nullopt;
}

}  // namespace bench
