// Formulas that cannot be read or bound: a clear message that points into the
// formula, a #NAME? result of their own, the other formulas evaluated all the
// same, and exit status 1. Add-ins that cannot be loaded, damaged files among them.

#include "XlhostRun.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using hosttest::runHost;
using hosttest::runSample;

// formula is a std::string because the last case builds its text of 256 characters at run time;
// BindCase gets by with literals.
struct ParseCase {
  std::string formula;
  int character;        // 1-based, where reading stopped
  const char* message;  // part of the message
};

// Columns count from 1. =T_Describe( fills columns 1 to 12, so its first argument starts at 13. An
// unclosed list is reported one past the end, as 12 for the 11 characters of the first case, while
// an unclosed or too long text and a number too large are reported where they begin.
const ParseCase parseCases[] = {
    {"=T_Text(\"a\"", 12, "not closed: expected ')'"},
    {"=T_Text(\"a)", 9, "the text is not closed"},
    {"=T_Describe(1 2)", 15, "expected ',' or ')'"},
    {"=T_Describe({1,2;3})", 19, "row 2 of the array has 1 columns; the first row has 2"},
    {"=T_Describe({1,{2}})", 16, "cannot hold another array constant"},
    {"=T_Describe({1,2)", 17, "expected ',', ';' or '}'"},
    {"=T_Describe(A1)", 13, "names, references and nested function calls are not supported"},
    {"=T_Describe(T_Text(\"a\"))", 13, "nested function calls"},
    {"=T_Describe(#FOO!)", 13, "unknown error value"},
    {"=T_Describe(1e)", 15, "exponent of the number has no digits"},
    {"=T_Describe(1e999)", 13, "too large"},
    {"=T_Describe(5%)", 14, "unexpected character in a number"},
    {"=T_Describe(-)", 14, "expected a number"},
    {"=T_Describe", 12, "expected '(' after the function name"},
    {"=T_Describe(1))", 15, "unexpected text after the closing ')'"},
    {"=", 2, "expected the name of a function"},
    {"=1+2", 2, "expected the name of a function"},
    {"=T_Describe(\"" + std::string(256, 'z') + "\")", 13, "at most 255 characters; this one has 256"},
};

// The formula between two good ones: three results in order, the middle one #NAME?
// naming the column where reading or binding stopped, and exit status 1.
void expectOwnResult(const std::string& formula, int column, const char* message, const char* kind) {
  // --log is needed for the count of xlAutoFree lines at the end. An ASSERT that fails here leaves
  // only this function, so the caller's loop goes on to the next formula.
  const auto run = runSample({"--log"}, {"=T_Text(\"a\")", formula, "=T_Text(\"b\")"});
  EXPECT_EQ(run.status, 1) << formula;
  EXPECT_NE(run.err.find("formula 2, column " + std::to_string(column) + ": "), std::string::npos)
      << formula << "\n" << run.err;
  EXPECT_NE(run.err.find(message), std::string::npos) << formula << "\n" << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), 3u) << formula << "\n" << run.out;
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(results[k]["index"], k + 1) << formula;
  EXPECT_EQ(results[0]["value"], "hello, a") << formula;
  EXPECT_EQ(results[2]["value"], "hello, b") << formula;
  EXPECT_EQ(results[1]["formula"], formula);
  EXPECT_EQ(results[1]["type"], "error") << formula;
  EXPECT_EQ(results[1]["value"], "#NAME?") << formula;
  // kind is the key that tells the two failures apart: unreadable for a formula that could not be
  // parsed, uncallable for one that could not be bound. It must exist before the lookup, as
  // operator[] on a const json does not add a missing key.
  ASSERT_TRUE(results[1].contains(kind)) << results[1];
  EXPECT_EQ(results[1][kind]["column"], column) << formula;
  EXPECT_NE(results[1][kind]["message"].get<std::string>().find(message), std::string::npos) << results[1];
  // the good formulas were called and their results released; the bad one called nothing
  std::size_t frees = 0;
  for (const auto& l : run.lines) frees += l.value("call", "") == "xlAutoFree" ? 1 : 0;
  EXPECT_EQ(frees, 2u) << formula;
}

TEST(FormulaErrors, UnreadableFormulaGivesItsOwnResultAndTheOthersRun) {
  for (const auto& c : parseCases) expectOwnResult(c.formula, c.character, c.message, "unreadable");
}

TEST(FormulaErrors, CaretPointsAtTheFailure) {
  const auto run = runSample({}, {"=T_Describe(1 2)"});
  EXPECT_EQ(run.status, 1);
  // The formula is echoed with an indent of two, so column 15 puts the caret after 2 + 14 = 16
  // spaces.
  EXPECT_NE(run.err.find("  =T_Describe(1 2)\n                ^\n"), std::string::npos) << run.err;
  // the caret counts an escaped control character as the escape shows it
  const auto escaped = runSample({}, {"=T_Text(\"\x1b\" 2)"});
  // The escape character is one character in the formula but four as shown: the 2 stands at column
  // 13 as typed and at 16 as printed, hence 15 spaces after the indent.
  EXPECT_NE(escaped.err.find("  =T_Text(\"\\x1b\" 2)\n  " + std::string(15, ' ') + "^\n"), std::string::npos)
      << escaped.err;
}

struct BindCase {
  const char* formula;
  int character;
  const char* message;
};

// A bad name or type text is reported at column 2, where the name starts, and a wrong count at the
// first argument too many: in =T_Text("a","b") the "b" starts at 13. T_Unknown is registered all
// the same and refused only when a formula calls it.
const BindCase bindCases[] = {
    {"=T_Nope(1)", 2, "no registered function is named \"T_Nope\" (registered: T.Args, T_Describe"},
    {"=T_Missing(1)", 2, "no registered function is named \"T_Missing\""},
    {"=T_Unknown(1)", 2, "T_Unknown cannot be called: the type text \"PZ\" has the letter 'Z'"},
    {"=T_Text(\"a\",\"b\")", 13, "T_Text takes 1 argument; the formula gives 2"},
    {"=T_Counts(1)", 11, "T_Counts takes 0 arguments; the formula gives 1"},
};

TEST(FormulaErrors, FormulaNamingNoCallableFunctionGivesItsOwnResult) {
  for (const auto& c : bindCases) expectOwnResult(c.formula, c.character, c.message, "uncallable");
}

TEST(FormulaErrors, PersonSeesTheReasonInPlaceOfTheResult) {
  const auto run = runHost({SAMPLE_ADDIN, "=T_Text(\"a\"", "=T_Nope()"});
  EXPECT_EQ(run.status, 1);
  // The whole output is compared, names in registration order included, so a function added to the
  // sample or moved changes this text.
  EXPECT_EQ(run.out,
            "=T_Text(\"a\"\n#NAME? (not read, column 12: the argument list is not closed: expected ')')\n"
            "=T_Nope()\n#NAME? (not called, column 2: no registered function is named \"T_Nope\" (registered: "
            "T.Args, T_Describe, T_Text, T_Error, T_Small, T.Sum, T_Counts, T_Mixed, T_Long, T_Bad, T_Grid, T_Path, "
            "T_Unknown, T_Safe, T_Unsafe, T_Meet, T_WaitAbort, T_Many, T_Settled, T_Ansi))\n");
}

TEST(FormulaErrors, AddinThatCannotBeLoaded) {
  const auto absent = runHost({"/nonexistent/addin.so", "=F()"});
  EXPECT_EQ(absent.status, 2);
  EXPECT_NE(absent.err.find("cannot open the add-in \"/nonexistent/addin.so\": No such file or directory"),
            std::string::npos)
      << absent.err;

  // This library exists but has no entry point, so it is refused for another reason than the
  // absent file, with the same status.
  const auto noEntry = runHost({CALLBACK_LIBRARY});
  EXPECT_EQ(noEntry.status, 2);
  EXPECT_NE(noEntry.err.find("is not an add-in: it exports no xlAutoOpen"), std::string::npos) << noEntry.err;
}

std::string fileText(const std::string& path) {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where the loader's reading of the sample add-in ends: the end of its last segment.
std::size_t segmentsEnd(const std::string& library) {
  // The library must be at least one header long. memcpy is used because the bytes of a string
  // need not be aligned for these structs; the entries are taken to be Elf64 and sizeof p apart.
  Elf64_Ehdr header;
  std::memcpy(&header, library.data(), sizeof header);
  std::size_t end = 0;
  for (std::size_t k = 0; k < header.e_phnum; ++k) {
    Elf64_Phdr p;
    std::memcpy(&p, library.data() + header.e_phoff + k * sizeof p, sizeof p);
    // Program headers may overlap and need not end in file order, so the largest end counts, not
    // that of the last entry.
    end = std::max<std::size_t>(end, p.p_offset + p.p_filesz);
  }
  return end;
}

// A damaged add-in file is refused with one line that names it and says what is
// wrong, before the loader maps it (a file cut short used to end in a bus error).
TEST(FormulaErrors, DamagedAddinFileIsRefusedInOneLine) {
  const std::string library = fileText(SAMPLE_ADDIN);
  const std::size_t end = segmentsEnd(library);
  // Without bytes past the segments, the cut to end bytes in the last part would remove nothing
  // and prove nothing.
  ASSERT_LT(end, library.size()) << "the sample has sections past its segments";
  // An Elf64 header has 64 bytes: 100 bytes hold it but not all the program headers, and 40 cut
  // into it. text.so has only 11 bytes yet is refused for its missing mark, so a wrong beginning
  // is reported ahead of the length, while the 3 bytes of mark-only.so match as far as they go.
  const struct {
    const char* name;
    std::string content;  // for directory.so, a directory is made
    std::string why;
  } cases[] = {
      {"half.so", library.substr(0, end / 2),
       "the file is cut short: it has " + std::to_string(end / 2) + " bytes, but its segments reach to byte " +
           std::to_string(end)},
      {"short-by-one.so", library.substr(0, end - 1), "but its segments reach to byte"},
      {"headers-cut.so", library.substr(0, 100), "its program headers reach to byte"},
      {"header-cut.so", library.substr(0, 40), "it has 40 bytes, fewer than the library's header"},
      {"mark-only.so", library.substr(0, 3), "it has 3 bytes, fewer than the library's header"},
      {"empty.so", "", "the file is empty"},
      {"text.so", "plain text\n", "it is not a shared library: the file does not begin with the mark of one (ELF)"},
      {"directory.so", "", "it is a directory, not a shared library"},
  };
  for (const auto& c : cases) {
    const std::string path = hosttest::temporaryPath(c.name);
    if (std::string(c.name) == "directory.so")
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    else
      std::ofstream(path, std::ios::binary) << c.content;
    const auto run = runHost({path, "=T_Text(\"a\")"});
    // On POSIX systems remove also deletes an empty directory, so one call clears up after files
    // and directory.so alike.
    std::remove(path.c_str());
    EXPECT_EQ(run.signal, 0) << c.name;
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    // rfind with position 0 tests only whether the message begins with this text.
    EXPECT_EQ(run.err.rfind("xlhost: cannot load the add-in \"" + path + "\": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.why), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
  }

  // Cut exactly after its segments, the add-in loses only what the loader never reads.
  const std::string whole = hosttest::temporaryPath("segments-only.so");
  // The counterpart of short-by-one.so: end - 1 bytes are refused and end bytes load, which fixes
  // the limit to the byte.
  std::ofstream(whole, std::ios::binary) << library.substr(0, end);
  const auto cut = runHost({"--json", whole, "=T_Text(\"a\")"});
  std::remove(whole.c_str());
  EXPECT_EQ(cut.status, 0) << cut.err;
  ASSERT_EQ(cut.results().size(), 1u) << cut.out << cut.err;
  EXPECT_EQ(cut.results()[0]["value"], "hello, a");
}

TEST(FormulaErrors, WrongCommandLine) {
  const auto none = runHost({});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("no add-in given"), std::string::npos) << none.err;
  const auto unknown = runHost({"--frobnicate", SAMPLE_ADDIN});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown option --frobnicate"), std::string::npos) << unknown.err;
  // Options are read after the add-in too, so --csv here lacks its file name rather than being
  // taken as a formula.
  const auto csv = runHost({SAMPLE_ADDIN, "--csv"});
  EXPECT_EQ(csv.status, 2);
  EXPECT_NE(csv.err.find("--csv needs a file name after it, as in --csv results.csv"), std::string::npos) << csv.err;
  const auto formulaFirst = runHost({"=T_Text(\"a\")", SAMPLE_ADDIN});
  EXPECT_EQ(formulaFirst.status, 2);
  EXPECT_NE(formulaFirst.err.find("looks like a formula; name the add-in first"), std::string::npos)
      << formulaFirst.err;
  // a wrong command line points to the help rather than printing all of it
  EXPECT_NE(unknown.err.find("xlhost --help explains the options"), std::string::npos) << unknown.err;
  EXPECT_EQ(unknown.err.find("Options:"), std::string::npos) << unknown.err;
  // Asking for help is no error: it goes to standard output with status 0, while the refusals
  // above use standard error and 2.
  const auto help = runHost({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: xlhost [options] ADDIN [FORMULA ...]"), std::string::npos);
}

}  // namespace
