#include "CommandLine.h"

namespace xlhost {

Options parseCommandLine(const std::vector<std::string>& arguments) {
  Options o;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& a = arguments[k];
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--log") {
      o.log = true;
    } else if (a == "--info") {
      o.info = true;
    } else if (a == "--remove") {
      o.remove = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--csv") {
      if (k + 1 == arguments.size()) throw UsageError("--csv needs a file name");
      o.csvPath = arguments[++k];
    } else if (a.rfind("--csv=", 0) == 0) {
      o.csvPath = a.substr(6);
      if (o.csvPath.empty()) throw UsageError("--csv needs a file name");
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  if (o.help) return o;
  if (positional.empty()) throw UsageError("no add-in given");
  o.addin = positional.front();
  o.formulas.assign(positional.begin() + 1, positional.end());
  return o;
}

std::string usageText() {
  return R"(Usage: xlhost [options] ADDIN [FORMULA ...]

Loads the add-in ADDIN (a shared library), opens it, evaluates each FORMULA with
the functions it registered, and closes it. A formula is written as in a
worksheet cell, for instance
  '=X_Brantel("Vanilla",{100;0.05;0;1;2;0.04;0.3;-0.7;0.04},{40;120;100;0},1,100,0,0,0)'
Arguments are numbers, "texts" ("" for a quote inside), TRUE, FALSE, error values
(#N/A #VALUE! #DIV/0! #NUM! #NAME? #REF! #NULL!) and array constants with ','
between columns and ';' between rows; an empty element is a blank cell and an
empty argument is an omitted one.

Options:
  --json        print one JSON object per result (and per log line)
  --log         print every callback of the add-in, in order, with its operands
  --info        print what the add-in's manager information answers for action 1
  --remove      remove the add-in (xlAutoRemove) before closing it
  --csv FILE    write the results as comma-separated values to FILE, one table
                per formula, an empty line between them
  --help        print this text

Exit status: 0 when every formula was evaluated; 1 when a formula cannot be read
or names no registered function (then no function is called) or a result is
invalid; 2 for a wrong command line or an add-in that cannot be loaded.
)";
}

}  // namespace xlhost
