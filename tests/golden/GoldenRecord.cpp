// Writes the golden result tables into the directory given as the only argument.
// Run it only when a change of the numbers is intended, and say why in the commit.
#include <cstdio>
#include <fstream>
#include <string>

#include "GoldenTable.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: golden_record DIRECTORY\n");
    return 2;
  }
  for (const GoldenCase& c : goldenCases()) {
    const std::string path = std::string(argv[1]) + "/" + c.name + ".txt";
    std::ofstream out(path);
    out << formatOutcome(c, runGoldenCase(c));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
