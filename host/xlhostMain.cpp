// xlhost: runs an add-in as a worksheet host would, for formulas given on the
// command line, and prints what it answers.

#include "AddinModule.h"
#include "CommandLine.h"
#include "CsvText.h"
#include "Evaluation.h"
#include "FormulaParser.h"
#include "HostSession.h"
#include "HumanText.h"
#include "JsonText.h"
#include "Plot.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace px = pontix::v0_1_0;
using namespace xlhost;

namespace {

constexpr int exitFormula = 1;
constexpr int exitUsage = 2;

class Printer {
 public:
  explicit Printer(const Options& options) : json_(options.json), log_(options.log) {}

  void callback(const CallbackRecord& call) const {
    if (log_) out(json_ ? json::callback(call) + "\n" : human::callback(call));
  }

  void entryPoint(const std::string& name, const std::string& outcome) const {
    if (!log_) return;
    if (json_)
      out("{\"call\":" + json::string(name) + (outcome.empty() ? "" : ",\"result\":" + outcome) + "}\n");
    else
      out("call: " + name + "()" + (outcome.empty() ? "" : " -> " + outcome) + "\n");
  }

  void result(const Formula& formula, const Value& v, bool several) const {
    if (json_) {
      out(json::result(v) + "\n");
    } else {
      if (several) out(formula.text + "\n");
      out(human::result(v));
    }
  }

  void info(const Value& v) const {
    out(json_ ? "{\"info\":" + json::result(v) + "}\n" : "add-in information: " + human::value(v) + "\n");
  }

 private:
  bool json_;
  bool log_;

  static void out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
};

void reportFormulaError(std::size_t index, const std::string& text, const FormulaError& e) {
  std::cerr << "xlhost: formula " << index + 1 << ", at character " << e.position() + 1 << ": " << e.what() << "\n"
            << "  " << text << "\n"
            << "  " << std::string(e.position(), ' ') << "^\n";
}

// Gives a returned record back to its owner once it has been read.
void releaseResult(const AddinModule& addin, const Printer& printer, XLOPER* record, const std::string& what) {
  if (record == nullptr) return;
  if ((record->xltype & px::xlbitDLLFree) != 0) {
    if (addin.hasAutoFree()) {
      addin.autoFree(record);
      printer.entryPoint("xlAutoFree", "");
    } else {
      std::cerr << "xlhost: " << what << " asks to be released, but the add-in exports no xlAutoFree\n";
    }
  } else if ((record->xltype & px::xlbitXLFree) != 0 && !releaseReturnedRecord(record)) {
    std::cerr << "xlhost: " << what << " is marked as host memory, but the host did not hand it out\n";
  }
}

int run(const Options& options) {
  std::vector<Formula> formulas;
  bool readable = true;
  for (std::size_t k = 0; k < options.formulas.size(); ++k) {
    try {
      formulas.push_back(parseFormula(options.formulas[k]));
    } catch (const FormulaError& e) {
      reportFormulaError(k, options.formulas[k], e);
      readable = false;
    }
  }
  if (!readable) return exitFormula;

  const Printer printer(options);
  setCallbackListener([&printer](const CallbackRecord& call) { printer.callback(call); });

  std::unique_ptr<AddinModule> addin;
  try {
    addin = std::make_unique<AddinModule>(options.addin);
  } catch (const LoadError& e) {
    std::cerr << "xlhost: " << e.what() << "\n"
              << "  The first argument names the add-in's shared library, for instance build/bin/brantel.so"
                 " (scripts/price builds it).\n";
    return exitUsage;
  }

  int status = 0;
  printer.entryPoint("xlAutoOpen", std::to_string(addin->autoOpen()));

  if (options.info) {
    if (addin->hasManagerInfo()) {
      XLOPER action{};
      action.val.w = 1;
      action.xltype = px::xltypeInt;
      XLOPER* answer = addin->managerInfo(&action);
      printer.entryPoint("xlAddInManagerInfo", "");
      const Value v = readRecord(answer);
      printer.info(v);
      if (v.kind == ValueKind::invalid) {
        std::cerr << "xlhost: xlAddInManagerInfo returned an invalid result: " << v.text << "\n";
        status = exitFormula;
      }
      releaseResult(*addin, printer, answer, "the answer of xlAddInManagerInfo");
    } else {
      std::cerr << "xlhost: the add-in exports no xlAddInManagerInfo\n";
      status = exitFormula;
    }
  }

  std::vector<BoundFormula> bound;
  for (std::size_t k = 0; k < formulas.size(); ++k) {
    try {
      bound.push_back(bindFormula(formulas[k]));
    } catch (const FormulaError& e) {
      reportFormulaError(k, formulas[k].text, e);
      status = exitFormula;
    }
  }

  std::string csv;
  std::string plot;  // the drawing's data, made while the result is at hand
  const bool evaluating = bound.size() == formulas.size();  // else nothing is called
  if (evaluating) {
    for (std::size_t k = 0; k < bound.size(); ++k) {
      const std::string what = "the result of formula " + std::to_string(k + 1);
      Evaluation e;
      try {
        e = evaluate(bound[k]);
      } catch (const std::exception& failure) {
        std::cerr << "xlhost: formula " << k + 1 << ": " << failure.what() << "\n";
        status = exitFormula;
        continue;
      }
      if (!e.refusal.empty()) std::cerr << "xlhost: formula " << k + 1 << ": " << e.refusal << "\n";
      if (e.value.kind == ValueKind::invalid) {
        std::cerr << "xlhost: formula " << k + 1 << ": " << bound[k].functionName
                  << " returned an invalid result: " << e.value.text << "\n";
        status = exitFormula;
      }
      printer.result(bound[k].formula, e.value, formulas.size() > 1);
      if (!options.csvPath.empty()) csv += (k > 0 ? "\n" : "") + csv::table(e.value);
      if (!options.plotPath.empty()) {
        try {
          plot = plotData(bound[k].functionName, bound[k].formula, e.value, options.plotPath);
        } catch (const PlotError& failure) {
          std::cerr << "xlhost: no picture: " << failure.what() << "\n";
          status = exitFormula;
        }
      }
      releaseResult(*addin, printer, e.record, what);
    }
  }

  if (options.remove) {
    if (addin->hasAutoRemove())
      printer.entryPoint("xlAutoRemove", std::to_string(addin->autoRemove()));
    else
      std::cerr << "xlhost: the add-in exports no xlAutoRemove\n";
  }
  if (addin->hasAutoClose()) printer.entryPoint("xlAutoClose", std::to_string(addin->autoClose()));
  setCallbackListener(nullptr);

  if (const std::size_t kept = releaseAllHostMemory(); kept > 0)
    std::cerr << "xlhost: the add-in never released " << kept << " host-owned value" << (kept == 1 ? "" : "s")
              << " through xlFree\n";

  if (!options.csvPath.empty() && evaluating) {
    std::ofstream file(options.csvPath, std::ios::binary);
    file << csv;
    if (!file) {
      std::cerr << "xlhost: cannot write " << options.csvPath << "\n";
      status = exitFormula;
    }
  }
  if (!plot.empty()) {
    try {
      drawPicture(plot);
    } catch (const PlotError& failure) {
      if (!failure.reported()) std::cerr << "xlhost: no picture: " << failure.what() << "\n";
      status = exitFormula;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << usageText();
      return 0;
    }
    return run(options);
  } catch (const UsageError& e) {
    std::cerr << "xlhost: " << e.what() << "\n"
              << "Usage: xlhost [options] ADDIN [FORMULA ...]; xlhost --help explains the options and formulas.\n";
    return exitUsage;
  } catch (const std::exception& e) {
    std::cerr << "xlhost: " << e.what() << "\n";
    return exitUsage;
  }
}
