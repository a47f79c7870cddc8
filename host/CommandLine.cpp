/*
 * Turns the process arguments into one Options value, and refuses bad input by throwing UsageError
 * with a message that shows a correct form. parseCommandLine walks the arguments once, sorting
 * them into options and positional arguments; the small helpers above it read and check option
 * values. After the walk it takes the first positional argument as the add-in and merges the other
 * ones with the formula files into a single ordered list. The plot rule is a function of its own,
 * so that it can be applied here when the count of formulas is already known, or elsewhere with
 * other wording.
 */
#include "CommandLine.h"

#include "Plot.h"

#include <cmath>
#include <cstdlib>

namespace xlhost {

namespace {
// Shown by both errors about the add-in's place. The single quotes belong to the example: without
// them a shell would act on the double quotes, semicolons and parentheses.
constexpr const char* exampleCall =
    "build/bin/brantel.so '=X_Brantel(\"Vanilla\",{100;0.05;0;1;2;0.04;0.3;-0.7;0.04},{40;120;100;0},1,100,0,0,0)'";

// The value of an option given as "--name VALUE" or "--name=VALUE"; k moves past it.
std::string valueOf(const std::vector<std::string>& arguments, std::size_t& k, const std::string& name,
                    const char* what, const char* example) {
  // Stays empty when the option is the last argument, so a missing value, "--csv=" and an empty
  // argument all end in the same error below.
  std::string value;
  if (arguments[k] == name) {
    // The next argument is taken whatever it looks like, which is how "--formulas -" can name
    // standard input. k stops on the value, and the caller's loop then steps past it.
    if (k + 1 < arguments.size()) value = arguments[++k];
  } else {
    // isOption has matched the name and its '=', so the value starts one past the name: for
    // "--threads=4" that is position 10, giving "4".
    value = arguments[k].substr(name.size() + 1);
  }
  if (value.empty()) throw UsageError(name + " needs " + what + " after it, as in " + name + " " + example);
  return value;
}

bool isOption(const std::string& argument, const std::string& name) {
  // The '=' is part of the prefix tested, so a longer word such as "--threadsafe" is not taken for
  // "--threads" and ends as an unknown option.
  return argument == name || argument.rfind(name + "=", 0) == 0;
}

unsigned threadCount(const std::string& text) {
  // Four digits at most keep std::stoul from overflowing, and digits alone rule out signs and
  // blanks. An empty text would pass this test and make stoul throw, but valueOf has already
  // refused it.
  const bool digits = text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
  // Anything that is not a short run of digits becomes 0, which the range check below refuses:
  // "0256" gives 256, while "-1" and "00004" give 0.
  const unsigned n = digits ? static_cast<unsigned>(std::stoul(text)) : 0;
  if (n < 1 || n > maxThreads)
    throw UsageError("--threads takes a whole number of threads from 1 to " + std::to_string(maxThreads) +
                     ", not \"" + text + "\"");
  return n;
}

double secondsOf(const std::string& text) {
  char* end = nullptr;
  const double x = std::strtod(text.c_str(), &end);
  // strtod reads more than is wanted here. The end test refuses trailing characters as in "2.5s",
  // isfinite refuses "inf", "nan" and an overflow such as "1e999", and the search for x and p
  // refuses hexadecimal forms such as "0x10".
  if (end != text.c_str() + text.size() || !std::isfinite(x) || x < 0 || text.find_first_of("xXpP") != std::string::npos)
    throw UsageError("--abort-after takes a number of seconds, 0 or more, not \"" + text + "\"");
  return x;
}

}  // namespace

// While the loop runs, o.formulas holds only the files of --formulas; the formulas themselves wait
// in positional until the merge after it. A repeated --csv, --plot, --threads or --abort-after
// overwrites the earlier value, whereas --formulas and --name add to their lists.
Options parseCommandLine(const std::vector<std::string>& arguments) {
  Options o;
  std::vector<std::string> positional;
  std::vector<std::size_t> fileBefore;  // for each positional argument, the files named before it
  bool optionsEnded = false;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& a = arguments[k];
    // An empty argument and a lone "-" are too short to be options and count as positional.
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
      // Kept in step with positional, one entry for each push, because the merge reads both with
      // the same index.
      fileBefore.push_back(o.formulas.size());
    } else if (a == "--") {
      // Lets a later argument that starts with '-' be read as the add-in or a formula.
      optionsEnded = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--log") {
      o.log = true;
    } else if (a == "--info") {
      o.info = true;
    } else if (a == "--remove") {
      o.remove = true;
    } else if (a == "--strict") {
      o.strict = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (isOption(a, "--csv")) {
      o.csvPath = valueOf(arguments, k, "--csv", "a file name", "results.csv");
    } else if (isOption(a, "--plot")) {
      o.plotPath = valueOf(arguments, k, "--plot", "a file name", "surface.png");
    } else if (isOption(a, "--formulas")) {
      o.formulas.push_back({true, valueOf(arguments, k, "--formulas", "a file name (- for standard input)", "batch.txt")});
    } else if (isOption(a, "--name")) {
      o.names.push_back(valueOf(arguments, k, "--name", "NAME=FILE.csv", "quotes=surface.csv"));
    } else if (isOption(a, "--threads")) {
      o.threads = threadCount(valueOf(arguments, k, "--threads", "a number", "4"));
    } else if (isOption(a, "--abort-after")) {
      o.abortAfter = secondsOf(valueOf(arguments, k, "--abort-after", "a number of seconds", "2.5"));
    } else {
      throw UsageError("unknown option " + a + " (xlhost --help lists the options)");
    }
  }
  // Help needs no add-in, so it returns before the checks below. The loop has still read every
  // argument, so a malformed option beside --help is an error.
  if (o.help) return o;
  if (positional.empty())
    throw UsageError("no add-in given: name the add-in's library first, then the formulas, as in\n  xlhost " +
                     std::string(exampleCall));
  // Catches a forgotten add-in here, before the formula would be used as a library's path. The
  // message quotes at most 20 characters of it.
  if (!positional.front().empty() && positional.front()[0] == '=')
    throw UsageError("the first argument is the add-in's library, but " + positional.front().substr(0, 20) +
                     (positional.front().size() > 20 ? "..." : "") + " looks like a formula; name the add-in first, as in\n  xlhost " +
                     std::string(exampleCall));
  o.addin = positional.front();
  // The formulas of the command line and of the files, in the order they are named.
  std::vector<FormulaSource> files = std::move(o.formulas);
  // A moved-from vector has unspecified contents, so it is emptied before the merged list is built
  // in it.
  o.formulas.clear();
  std::size_t filesTaken = 0;
  for (std::size_t k = 1; k < positional.size(); ++k) {
    // Puts in the files named before this formula. For "ADDIN =A --formulas f =B", fileBefore is
    // 0, 0, 1, so =A goes in first, then f, then =B. Files named before the add-in come ahead of
    // the first formula.
    for (; filesTaken < fileBefore[k]; ++filesTaken) o.formulas.push_back(files[filesTaken]);
    o.formulas.push_back({false, positional[k]});
  }
  // Files named after the last positional argument, or all of them when no formula is given
  // directly.
  for (; filesTaken < files.size(); ++filesTaken) o.formulas.push_back(files[filesTaken]);
  std::size_t standardInputs = 0;
  // Only a file entry counts; a positional "-" is a formula's text.
  for (const auto& f : o.formulas) standardInputs += f.isFile && f.text == "-" ? 1 : 0;
  if (standardInputs > 1) throw UsageError("--formulas - reads standard input, which can be read once only");

  if (!o.plotPath.empty()) {
    if (!pictureFormatOf(o.plotPath))
      throw UsageError("--plot draws PNG or SVG pictures: give a file name ending in .png or .svg, not \"" +
                       o.plotPath + "\"");
    // With a formula file the number of formulas is not known until the file is read, so the count
    // is checked here only when there is none.
    if (files.empty()) checkPlotFormulaCount(o.formulas.size(), true);
  }
  return o;
}

// A count of 0 is refused as well as 2 or more. The flag changes only the wording: the command
// line's count, or that of the whole run.
void checkPlotFormulaCount(std::size_t count, bool fromCommandLineOnly) {
  if (count != 1)
    throw UsageError("--plot draws the result of one formula; the " +
                     std::string(fromCommandLineOnly ? "command line gives " : "run has ") + std::to_string(count) +
                     ": run xlhost once for each picture");
}

std::string usageText() {
  // In a raw string, backslashes and quotes print as they stand, so "\t" below is shown as two
  // characters. A closing parenthesis directly followed by a double quote would end the text
  // early.
  return R"(Usage: xlhost [options] ADDIN [FORMULA ...]

Loads the add-in ADDIN (a shared library such as build/bin/brantel.so), opens it
as a spreadsheet would, evaluates each FORMULA with the functions it registered,
prints each result and closes the add-in. For instance:

  xlhost build/bin/brantel.so '=X_Brantel("Vanilla",{100;0.05;0;1;2;0.04;0.3;-0.7;0.04},{40;120;100;0},1,100,0,0,0)'
  xlhost --plot surface.png build/bin/brantel.so '=X_Brantel(...)'
  xlhost --json --strict --threads 4 --formulas batch.txt build/bin/brantel.so

Write a formula as in a worksheet cell and put it in single quotes for the shell.
Its arguments are literals: numbers, "texts" ("" for a quote inside), TRUE, FALSE,
error values (#N/A #VALUE! #DIV/0! #NUM! #NAME? #REF! #NULL!) and array constants
such as {1;2;3} (';' between rows, ',' between columns), which stand for a range
of cells. An empty array element is a blank cell; an empty argument is omitted.
Cell references and nested calls are not supported; names only as --name
defines them. A formula that cannot be read, or names no function the add-in
registered, gives #NAME? (the error output says why) and the other formulas are
evaluated all the same.

Options:
  --formulas FILE        evaluate the formulas of FILE too, one a line; blank
                         lines and lines starting with # are skipped; - reads
                         standard input. All formulas run in one session, in
                         the order the command line names them.
  --name NAME=FILE.csv   let formulas use NAME for the cells of FILE.csv, as
                         a workbook's defined name: =F(NAME) passes that
                         range. A field that reads as a number is a number,
                         an empty one a blank cell, any other a text. Names
                         match in any letter case; give --name once a name.
  --threads N            evaluate the formulas of thread-safe functions (their
                         type text ends in $) on N threads, the others on the
                         main thread; results, and with --log the callbacks
                         made for each, are printed in formula order
  --abort-after SECONDS  let xlAbort answer TRUE once SECONDS have passed
                         since the start; before, it answers FALSE unless
                         Ctrl-C was pressed (a second Ctrl-C ends xlhost)
  --strict               exit with status 1 when a result is an error value or
                         a text (for a pricing function, a failure)
  --plot FILE            draw the result as a picture, PNG or SVG by FILE's
                         ending (needs python3-matplotlib); an X_Brantel table
                         is drawn as the value against spot at a few variances
                         and as a heat map, any other array as a heat map.
                         Takes exactly one formula.
  --csv FILE             also write the results as comma-separated values to
                         FILE: one table per formula, empty lines between
  --json                 print one JSON object per result (and per log line);
                         each result carries "index" (the formula's place in
                         the run, from 1), "formula" and "seconds" (the wall
                         time of its argument conversion, call and result
                         conversion)
  --log                  print every callback of the add-in, in order, with
                         its operands
  --info                 print what the add-in's manager information answers
                         for action 1
  --remove               remove the add-in (xlAutoRemove) before closing it
  --help                 print this text

Texts are printed with control characters escaped (\t, \n, \r, \xHH); a line
break that ends a result text stays a line break. JSON escapes them as JSON
does.

Exit status: 0 when every formula was evaluated; 1 when a formula cannot be read
or names no registered function, a result is invalid, the picture cannot be
drawn or, with --strict, a result is an error value or a text; 2 for a wrong
command line or an add-in that cannot be loaded (also a damaged file).
)";
}

}  // namespace xlhost
