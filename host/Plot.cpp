/*
 * Prepares a formula's result for drawing and runs a Python script that draws it. plotData packs
 * the table, the picture's path and format and, for a recognized price surface, the contract terms
 * into one JSON object. drawPicture writes such an object to a temporary file, starts the
 * interpreter with the script and that file's path, and waits for it to finish. Failures are
 * thrown as PlotError.
 */
#include "Plot.h"

#include "JsonText.h"
#include "PlotScript.h"
#include "platform/CaseFolding.h"
#include "request/RequestLayout.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace xlhost {

namespace {

std::string lowered(const std::string& text) { return platform::lowerCase(text); }

bool endsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// A boolean counts as 1 or 0. Other kinds and non-finite numbers give an empty optional, which
// Fields::add leaves out.
std::optional<double> numberOf(const Value& v) {
  if (v.kind == ValueKind::number && std::isfinite(v.number)) return v.number;
  if (v.kind == ValueKind::boolean) return v.boolean ? 1.0 : 0.0;
  return std::nullopt;
}

bool finiteNumber(const Value& v) { return v.kind == ValueKind::number && std::isfinite(v.number); }

// Corner the price, an ascending variance grid down column 0 and an ascending
// positive spot grid along row 0, numbers everywhere.
bool isPriceTable(const Value& v) {
  // Three rows and columns are the corner and at least two grid points each way.
  if (v.kind != ValueKind::array || v.rows < 3 || v.columns < 3) return false;
  // Must come before the grid tests, which read number without looking at the kind.
  for (const Value& e : v.elements)
    if (!finiteNumber(e)) return false;
  // Strictly ascending: a grid of 0.01, 0.04, 0.04 is refused at its last step.
  for (std::size_t i = 2; i < v.rows; ++i)
    if (!(v.at(i - 1, 0).number < v.at(i, 0).number)) return false;
  // With an ascending row, a positive first spot makes the later ones positive too.
  if (!(v.at(0, 1).number > 0)) return false;
  for (std::size_t j = 2; j < v.columns; ++j)
    if (!(v.at(0, j - 1).number < v.at(0, j).number)) return false;
  return true;
}

// Builds a JSON object member by member, in the order of the calls. The first add writes the
// opening brace, so close needs at least one add before it. Values passed as strings must already
// be JSON.
class Fields {
 public:
  void add(const char* name, const std::string& jsonValue) {
    text_ += std::string(text_.empty() ? "{" : ",") + json::string(name) + ":" + jsonValue;
  }
  void add(const char* name, std::optional<double> x) {
    if (x) add(name, json::number(*x));
  }
  std::string close() const { return text_ + "}"; }

 private:
  std::string text_;
};

// The contract terms of X_Brantel(product, model, settings, callPut, strike,
// lowerBarrier, upperBarrier, rebate) that the formula gives as literals.
void addContractTerms(Fields& fields, const Formula& formula) {
  // Null for an argument the formula does not have, so a short argument list just yields fewer
  // fields.
  const auto argument = [&](std::size_t k) -> const Value* {
    return k < formula.arguments.size() ? &formula.arguments[k].value : nullptr;
  };
  if (const Value* product = argument(0); product && product->kind == ValueKind::text)
    fields.add("product", json::string(product->text));
  using Tarvik::ModelRow;
  using Tarvik::indexOf;
  // The row count is checked first because the terms are read by fixed row from column 0.
  if (const Value* model = argument(1);
      model && model->kind == ValueKind::array && model->rows >= Tarvik::modelRows.size()) {
    fields.add("spot", numberOf(model->at(indexOf(ModelRow::spot), 0)));
    fields.add("maturity", numberOf(model->at(indexOf(ModelRow::maturity), 0)));
    fields.add("v0", numberOf(model->at(indexOf(ModelRow::v0), 0)));
  }
  // A value of 1 or more is a call, so 1 or TRUE gives true and 0 or -1 gives false.
  if (const Value* callPut = argument(3); callPut)
    if (const auto x = numberOf(*callPut)) fields.add("call", *x >= 1 ? "true" : "false");
  if (const Value* strike = argument(4); strike) fields.add("strike", numberOf(*strike));
  if (const Value* lower = argument(5); lower) fields.add("lowerBarrier", numberOf(*lower));
  if (const Value* upper = argument(6); upper) fields.add("upperBarrier", numberOf(*upper));
}

#ifndef _WIN32

// A temporary file that is removed when it goes out of scope.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& contents) {
    std::error_code ignored;
    // mkstemps replaces the six X's with a unique name and creates the file in the same step.
    std::string pattern = (std::filesystem::temp_directory_path(ignored) / "xlhost-plot-XXXXXX.json").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkstemps rewrites the name in place, so it needs a writable buffer that ends in a null.
    name.push_back('\0');
    // 5 is the length of the ending .json, which mkstemps must leave alone; the two have to change
    // together.
    const int fd = ::mkstemps(name.data(), 5);
    if (fd < 0) throw PlotError("cannot create a temporary file for the drawing data: " + std::string(std::strerror(errno)));
    path_ = name.data();
    std::size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from what was written and repeats
    // a call that a signal interrupted.
    while (written < contents.size()) {
      const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Saved before close, which may change errno.
        const std::string why = std::strerror(errno);
        ::close(fd);
        throw PlotError("cannot write the drawing data to " + path_ + ": " + why);
      }
      written += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  ~TemporaryFile() { ::unlink(path_.c_str()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

#endif

}  // namespace

std::optional<PictureFormat> pictureFormatOf(const std::string& path) {
  // Lower case makes Chart.PNG count as a png, and the length tests refuse a name that is only the
  // ending.
  const std::string name = lowered(path);
  if (endsWith(name, ".png") && name.size() > 4) return PictureFormat::png;
  if (endsWith(name, ".svg") && name.size() > 4) return PictureFormat::svg;
  return std::nullopt;
}

std::string plotData(const std::string& functionName, const Formula& formula, const Value& result,
                     const std::string& picturePath) {
  if (result.kind != ValueKind::array)
    throw PlotError("the result is a single value (shown above), not a table: there is nothing to draw");
  const auto format = pictureFormatOf(picturePath);
  if (!format) throw PlotError("the picture's file name must end in .png or .svg");

  Fields fields;
  fields.add("picture", json::string(picturePath));
  fields.add("format", json::string(*format == PictureFormat::png ? "png" : "svg"));
  fields.add("function", json::string(functionName));
  fields.add("formula", json::string(formula.text));
  // Both the name and the shape must fit; otherwise the result is drawn as a plain table, without
  // contract terms.
  const bool surface = lowered(functionName) == "x_brantel" && isPriceTable(result);
  fields.add("kind", json::string(surface ? "surface" : "table"));
  if (surface) addContractTerms(fields, formula);
  fields.add("result", json::result(result));
  return fields.close();
}

#ifndef _WIN32

void drawPicture(const std::string& data) {
  // Lives until this function returns, which is after the child has ended, so the data file is
  // there while the script reads it.
  const TemporaryFile file(data);
  // Debian's interpreter first: the packages this needs are installed for it.
  const bool debianPython = ::access("/usr/bin/python3", X_OK) == 0;
  // argv takes pointers to writable characters, so each argument is a named string that stays
  // alive through the spawn. After -c and the script, the data path reaches the script as its
  // first argument.
  std::string program = debianPython ? "/usr/bin/python3" : "python3";
  std::string dashC = "-c";
  std::string script = plotScript;
  std::string dataPath = file.path();
  char* argv[] = {program.data(), dashC.data(), script.data(), dataPath.data(), nullptr};

  // xlhost blocks interrupts to wait for them on a thread (Interrupt.cpp): the
  // drawing program starts with none blocked, so that Ctrl-C stops it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  // posix_spawn takes the full path as given, while posix_spawnp searches PATH for the bare name.
  // Both return the error number instead of setting errno, hence strerror(failed) below.
  const int failed = debianPython ? ::posix_spawn(&child, argv[0], nullptr, &attributes, argv, environ)
                                  : ::posix_spawnp(&child, argv[0], nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0)
    throw PlotError("cannot run python3 (" + std::string(std::strerror(failed)) +
                    "); pictures are drawn with Python's matplotlib: install the Debian packages python3 and "
                    "python3-matplotlib, for instance with scripts/install-deps");
  int status = 0;
  // A signal to xlhost can interrupt the wait while the child still runs, so EINTR means wait
  // again.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw PlotError("lost the drawing program: " + std::string(std::strerror(errno)));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  // Exit status 3 gets its own message and sets PlotError's second argument; other failures take
  // the general message below.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) throw PlotError("the drawing program failed", true);
  // WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal is reported
  // without a number.
  throw PlotError("the drawing program (python3 with matplotlib) failed" +
                  (WIFEXITED(status) ? " with exit status " + std::to_string(WEXITSTATUS(status))
                                     : std::string(" on a signal")) +
                  "; its messages are above");
}

#else

// On Windows no program is started and the data is ignored: each call throws.
void drawPicture(const std::string&) {
  throw PlotError("pictures are drawn by the Linux build of xlhost only; run build/bin/xlhost --plot on Linux");
}

#endif

}  // namespace xlhost
