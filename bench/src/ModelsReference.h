#pragma once

#include <optional>
#include <string>

namespace bench {

// One row of a references table (a header line naming id, reference,
// uncertainty and method among its columns; a quoted field may hold commas).
struct TableReference {
  double value = 0;
  double uncertainty = 0;
  std::string method;
};

// The row whose id is given; none when the file or the row is missing.
std::optional<TableReference> readTableReference(const std::string& path, const std::string& id);

}  // namespace bench
