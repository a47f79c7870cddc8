#pragma once

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace bench {

inline std::string fixed(const char* pattern, double x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, x);
  return buffer;
}

// The date and the machine's load, since other builds share it.
inline std::string stamp() {
  const std::time_t now = std::time(nullptr);
  char date[64];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
  std::string load;
  std::ifstream in("/proc/loadavg");
  std::getline(in, load);
  return std::string(date) + ", load average " + load;
}

}  // namespace bench
