#include "CommandLine.h"

#include "Plot.h"

namespace xlhost {

namespace {
constexpr const char* exampleCall =
    "build/bin/brantel.so '=X_Brantel(\"Vanilla\",{100;0.05;0;1;2;0.04;0.3;-0.7;0.04},{40;120;100;0},1,100,0,0,0)'";

// The file name of an option given as "--name FILE" or "--name=FILE"; k moves past it.
std::string fileNameOf(const std::vector<std::string>& arguments, std::size_t& k, const std::string& name,
                       const char* example) {
  std::string file;
  if (arguments[k] == name) {
    if (k + 1 < arguments.size()) file = arguments[++k];
  } else {
    file = arguments[k].substr(name.size() + 1);
  }
  if (file.empty()) throw UsageError(name + " needs a file name after it, as in " + name + " " + example);
  return file;
}

}  // namespace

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
    } else if (a == "--csv" || a.rfind("--csv=", 0) == 0) {
      o.csvPath = fileNameOf(arguments, k, "--csv", "results.csv");
    } else if (a == "--plot" || a.rfind("--plot=", 0) == 0) {
      o.plotPath = fileNameOf(arguments, k, "--plot", "surface.png");
    } else {
      throw UsageError("unknown option " + a + " (xlhost --help lists the options)");
    }
  }
  if (o.help) return o;
  if (positional.empty())
    throw UsageError("no add-in given: name the add-in's library first, then the formulas, as in\n  xlhost " +
                     std::string(exampleCall));
  if (!positional.front().empty() && positional.front()[0] == '=')
    throw UsageError("the first argument is the add-in's library, but " + positional.front().substr(0, 20) +
                     (positional.front().size() > 20 ? "..." : "") + " looks like a formula; name the add-in first, as in\n  xlhost " +
                     std::string(exampleCall));
  o.addin = positional.front();
  o.formulas.assign(positional.begin() + 1, positional.end());
  if (!o.plotPath.empty()) {
    if (!pictureFormatOf(o.plotPath))
      throw UsageError("--plot draws PNG or SVG pictures: give a file name ending in .png or .svg, not \"" +
                       o.plotPath + "\"");
    if (o.formulas.size() != 1)
      throw UsageError("--plot draws the result of one formula; the command line gives " +
                       std::to_string(o.formulas.size()) + ": run xlhost once for each picture");
  }
  return o;
}

std::string usageText() {
  return R"(Usage: xlhost [options] ADDIN [FORMULA ...]

Loads the add-in ADDIN (a shared library such as build/bin/brantel.so), opens it
as a spreadsheet would, evaluates each FORMULA with the functions it registered,
prints each result and closes the add-in. For instance:

  xlhost build/bin/brantel.so '=X_Brantel("Vanilla",{100;0.05;0;1;2;0.04;0.3;-0.7;0.04},{40;120;100;0},1,100,0,0,0)'
  xlhost --plot surface.png build/bin/brantel.so '=X_Brantel(...)'

Write a formula as in a worksheet cell and put it in single quotes for the shell.
Its arguments are literals: numbers, "texts" ("" for a quote inside), TRUE, FALSE,
error values (#N/A #VALUE! #DIV/0! #NUM! #NAME? #REF! #NULL!) and array constants
such as {1;2;3} (';' between rows, ',' between columns), which stand for a range
of cells. An empty array element is a blank cell; an empty argument is omitted.
Cell references, names and nested calls are not supported.

Options:
  --plot FILE   draw the result as a picture, PNG or SVG by FILE's ending (needs
                python3-matplotlib); an X_Brantel table is drawn as the value
                against spot at a few variances and as a heat map, any other
                array as a heat map. Takes exactly one FORMULA.
  --csv FILE    also write the results as comma-separated values to FILE, one
                table per formula, an empty line between them
  --json        print one JSON object per result (and per log line)
  --log         print every callback of the add-in, in order, with its operands
  --info        print what the add-in's manager information answers for action 1
  --remove      remove the add-in (xlAutoRemove) before closing it
  --help        print this text

Exit status: 0 when every formula was evaluated; 1 when a formula cannot be read
or names no registered function (then no function is called), a result is
invalid or the picture cannot be drawn; 2 for a wrong command line or an add-in
that cannot be loaded.
)";
}

}  // namespace xlhost
