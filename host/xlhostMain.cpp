// xlhost: runs an add-in as a worksheet host would, for formulas given on the
// command line or in files, and prints what it answers.

#include "AddinModule.h"
#include "CommandLine.h"
#include "CsvText.h"
#include "Evaluation.h"
#include "FormulaInput.h"
#include "FormulaParser.h"
#include "FormulaScheduler.h"
#include "HostSession.h"
#include "Interrupt.h"
#include "Output.h"
#include "Plot.h"
#include "PrintableText.h"

#include <chrono>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace px = pontix::v0_1_0;
using namespace xlhost;

namespace {

// Runs the formulas of one command line against one add-in and turns the outcome into printed
// results and an exit status. Formulas are collected and parsed before the add-in loads, but bound
// to its functions only after xlAutoOpen has run. A FormulaRecord then carries each formula
// through evaluation, where evaluateOne fills it, to delivery, where it is printed and its bulky
// parts emptied. The exit status, the CSV text and the plot data gather in locals of run that the
// deliver step updates. After the last formula the add-in is closed, leftover host memory is
// counted, and the CSV file and picture are made.
constexpr int exitFormula = 1;
// Returned when the add-in cannot be loaded and for exceptions that reach main; trouble with a
// single formula gives exitFormula instead.
constexpr int exitUsage = 2;

// One formula of the run, from its text to what is printed for it.
struct FormulaRecord {
  FormulaLine input;
  std::optional<Formula> parsed;
  // Empty when parsing or binding failed; problem then says why, and the formula is delivered
  // without being evaluated.
  std::optional<BoundFormula> bound;
  std::optional<FormulaProblem> problem;
  // Filled where the formula is evaluated, read where it is printed.
  Value value;
  // Stays 0 when the formula was not evaluated or its call raised.
  double seconds = 0;
  std::string logDuring;  // log lines of the call
  std::string logAfter;   // log lines of releasing its result
  std::vector<std::string> messagesBefore;
  std::vector<std::string> messagesAfter;
  bool faulty = false;  // exit status 1 even without --strict
};

std::string formulaName(std::size_t index, const FormulaLine& input) {
  return "formula " + std::to_string(index + 1) + (input.origin.empty() ? "" : " (" + input.origin + ")");
}

// Needs r.problem to be set. Columns count from 1, so column 4 puts three characters before the
// caret. The padding is measured on their printable form, because that is what stands above the
// caret.
void reportProblem(std::size_t index, const FormulaRecord& r) {
  const std::size_t position = r.problem->column - 1;
  const std::string before = printable(std::string_view(r.input.text).substr(0, position));
  report(formulaName(index, r.input) + ", column " + std::to_string(r.problem->column) + ": " + r.problem->message +
         "\n  " + printable(r.input.text) + "\n  " + std::string(before.size(), ' ') + "^");
}

// Gives a returned record back to its owner once it has been read, on the thread
// that evaluated it: the add-in's result slot belongs to that thread.
void releaseResult(const AddinModule& addin, const Output& output, XLOPER* record, const std::string& what,
                   std::vector<std::string>& messages) {
  if (record == nullptr) return;
  // A record with neither bit set is left alone. The add-in's bit is tested first, so a record
  // carrying both goes to xlAutoFree only.
  if ((record->xltype & px::xlbitDLLFree) != 0) {
    if (addin.hasAutoFree()) {
      addin.autoFree(record);
      output.entryPoint("xlAutoFree", "");
    } else {
      messages.push_back(what + " asks to be released, but the add-in exports no xlAutoFree");
    }
  } else if ((record->xltype & px::xlbitXLFree) != 0 && !releaseReturnedRecord(record)) {
    messages.push_back(what + " is marked as host memory, but the host did not hand it out");
  }
}

void evaluateOne(std::size_t k, FormulaRecord& r, const AddinModule& addin, const Output& output) {
  const std::string name = formulaName(k, r.input);
  Evaluation e;
  {
    // The inner block ends this capture before the one for logAfter begins, so the call's log
    // lines and those of the release stay apart.
    const Output::Capture capture(r.logDuring);
    const auto start = std::chrono::steady_clock::now();
    try {
      e = evaluate(*r.bound);
    } catch (const std::exception& failure) {
      r.messagesBefore.push_back(name + ": " + failure.what());
      // A raised call becomes an invalid value, so the formula still gets its result line and the
      // batch goes on. There is no record to release, as e was never assigned.
      r.value = Value::invalidRecord(std::string("the call failed: ") + failure.what());
      r.faulty = true;
      return;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (!e.refusal.empty()) r.messagesBefore.push_back(name + ": " + e.refusal);
  if (e.value.kind == ValueKind::invalid) {
    r.messagesBefore.push_back(name + ": " + r.bound->functionName + " returned an invalid result: " + e.value.text);
    r.faulty = true;
  }
  r.value = std::move(e.value);
  const Output::Capture capture(r.logAfter);
  releaseResult(addin, output, e.record, "the result of " + name, r.messagesAfter);
}

std::chrono::steady_clock::duration durationOf(double seconds) {
  // The cap keeps the cast within the clock's integer ticks: in nanoseconds 1e9 seconds is 1e18,
  // below the 64-bit limit of about 9.2e18. A NaN fails the comparison and becomes the cap too.
  constexpr double longest = 1e9;  // some thirty years: later is never
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds < longest ? seconds : longest));
}

int run(const Options& options) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<FormulaRecord> records;
  for (FormulaLine& line : collectFormulas(options.formulas, std::cin)) {
    records.emplace_back();
    records.back().input = std::move(line);
  }
  if (!options.plotPath.empty()) checkPlotFormulaCount(records.size(), false);

  DefinedNames names;
  for (const std::string& option : options.names) defineName(names, option);
  for (FormulaRecord& r : records) {
    try {
      r.parsed = parseFormula(r.input.text, &names);
    } catch (const FormulaError& e) {
      // Kept in the record rather than raised further, so one bad formula does not stop the
      // others. The error's position counts from 0, the column from 1.
      r.problem = FormulaProblem{true, e.position() + 1, e.what()};
    }
  }

  // Counted from the start of run: with a limit of 5 seconds, 2 spent reading formulas from
  // standard input leave 3.
  if (options.abortAfter) setAbortDeadline(started + durationOf(*options.abortAfter));
  catchInterrupts();

  const Output output(options.json, options.log);
  // Set before the add-in is loaded, so that callbacks made while it loads are shown as well.
  setCallbackListener([&output](const CallbackRecord& call) { output.callback(call); });

  std::unique_ptr<AddinModule> addin;
  try {
    addin = std::make_unique<AddinModule>(options.addin);
  } catch (const LoadError& e) {
    report(std::string(e.what()) +
           (e.noSuchFile() ? "\n  The first argument names the add-in's shared library, for instance"
                             " build/bin/brantel.so (scripts/price builds it)."
                           : ""));
    return exitUsage;
  }

  int status = 0;
  output.entryPoint("xlAutoOpen", std::to_string(addin->autoOpen()));

  if (options.info) {
    if (addin->hasManagerInfo()) {
      XLOPER action{};
      action.val.w = 1;
      action.xltype = px::xltypeInt;
      XLOPER* answer = addin->managerInfo(&action);
      output.entryPoint("xlAddInManagerInfo", "");
      // Read before releaseResult below, which may give the record's memory back to the add-in.
      const Value v = readRecord(answer);
      output.info(v);
      if (v.kind == ValueKind::invalid) {
        report("xlAddInManagerInfo returned an invalid result: " + v.text);
        status = exitFormula;
      }
      std::vector<std::string> messages;
      releaseResult(*addin, output, answer, "the answer of xlAddInManagerInfo", messages);
      for (const auto& m : messages) report(m);
    } else {
      report("the add-in exports no xlAddInManagerInfo");
      status = exitFormula;
    }
  }

  std::vector<bool> onWorker;
  for (FormulaRecord& r : records) {
    if (r.parsed) {
      try {
        // Must follow xlAutoOpen, in which the add-in registers the functions that formulas name.
        r.bound = bindFormula(*r.parsed);
      } catch (const FormulaError& e) {
        r.problem = FormulaProblem{false, e.position() + 1, e.what()};
      }
    }
    if (r.problem) {
      // A formula that could not be parsed or bound shows #NAME?, as a worksheet would.
      r.value = Value::ofError(px::xlerrName);
      r.faulty = true;
    }
    // One entry per record, in the same order, since runInOrder works by index; an unbound formula
    // gets false.
    onWorker.push_back(r.bound && r.bound->signature.threadSafe);
  }

  std::string csv;
  std::string plot;  // the drawing's data, made while the result is at hand
  // May run on several threads at once, so it writes only to record k.
  const auto evaluateJob = [&](std::size_t k) {
    if (records[k].bound) evaluateOne(k, records[k], *addin, output);
  };
  // Appends to csv and sets plot and status without a lock, so calls must come one at a time, in
  // formula order.
  const auto deliver = [&](std::size_t k) {
    FormulaRecord& r = records[k];
    for (const auto& m : r.messagesBefore) report(m);
    if (r.problem) reportProblem(k, r);
    Output::write(r.logDuring);
    output.result({k + 1, r.input.text, r.seconds, r.value, r.problem, records.size() > 1});
    Output::write(r.logAfter);
    for (const auto& m : r.messagesAfter) report(m);
    if (r.faulty) status = exitFormula;
    // With --strict a text result counts as a failure just as an error value does: #NUM! exits
    // with 1 here, with 0 otherwise.
    if (options.strict && (r.value.kind == ValueKind::error || r.value.kind == ValueKind::text ||
                           r.value.kind == ValueKind::invalid))
      status = exitFormula;
    if (!options.csvPath.empty()) csv += (k > 0 ? "\n" : "") + csv::table(r.value);
    if (!options.plotPath.empty()) {
      try {
        if (!r.bound) throw PlotError("the formula was not evaluated");
        plot = plotData(r.bound->functionName, r.bound->formula, r.value, options.plotPath);
      } catch (const PlotError& failure) {
        // plot stays empty, so the drawing step after the batch is skipped.
        report(std::string("no picture: ") + failure.what());
        status = exitFormula;
      }
    }
    // Printed: a long batch need not keep every table and log.
    r.value = Value{};
    r.logDuring.clear();
    r.logAfter.clear();
  };
  runInOrder(onWorker, options.threads, evaluateJob, deliver);

  // Removal comes before closing, because xlAutoClose may act differently once xlAutoRemove has
  // marked the add-in as being removed.
  if (options.remove) {
    if (addin->hasAutoRemove())
      output.entryPoint("xlAutoRemove", std::to_string(addin->autoRemove()));
    else
      report("the add-in exports no xlAutoRemove");
  }
  if (addin->hasAutoClose()) output.entryPoint("xlAutoClose", std::to_string(addin->autoClose()));
  setCallbackListener(nullptr);

  // Counted after xlAutoClose, so values the add-in frees while closing are not held against it.
  // The report leaves the exit status unchanged.
  if (const std::size_t kept = releaseAllHostMemory(); kept > 0)
    report("the add-in never released " + std::to_string(kept) + " host-owned value" + (kept == 1 ? "" : "s") +
           " through xlFree");

  if (!options.csvPath.empty()) {
    std::ofstream file(options.csvPath, std::ios::binary);
    file << csv;
    // Also true when the file could not be opened, as the stream then refuses the write.
    if (!file) {
      report("cannot write " + options.csvPath);
      status = exitFormula;
    }
  }
  if (!plot.empty()) {
    try {
      drawPicture(plot);
    } catch (const PlotError& failure) {
      // A failure already reported is not printed twice, but still sets the status.
      if (!failure.reported()) report(std::string("no picture: ") + failure.what());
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
    report(std::string(e.what()) +
           "\nUsage: xlhost [options] ADDIN [FORMULA ...]; xlhost --help explains the options and formulas.");
    return exitUsage;
  } catch (const std::exception& e) {
    report(e.what());
    return exitUsage;
  }
}
