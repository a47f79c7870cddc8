// xlhost --plot: which results are drawn as a value surface, which terms are read
// from the formula, and what a person sees when the picture cannot be drawn.

#include "CommandLine.h"
#include "Plot.h"
#include "XlhostRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

using namespace xlhost;

// The expected terms come from fixed places: the model column holds the spot 100 first, the
// maturity 0.5 fourth and v0 0.09 ninth. After the second array come the call flag 0, the strike
// 105 and the barriers 80 and 125.
const char* const brantelFormula =
    "=X_Brantel(\"Barrier\",{100;0.03;0;0.5;2;0.04;0.3;-0.5;0.09},{2;2;10;0},0,105,80,125,1)";

// A price table as X_Brantel lays it out: price, variance grid down, spot grid along.
Value priceTable() {
  // The corner 4.2 is the price. The spots 80, 100 and 125 run along the rest of the first row,
  // the variances 0 and 0.3 down the rest of the first column, and the remaining 2x3 block is the
  // surface.
  const double cells[3][4] = {{4.2, 80, 100, 125}, {0, 0, 5, 1}, {0.3, 1, 4, 1}};
  std::vector<Value> elements;
  for (const auto& row : cells)
    for (double x : row) elements.push_back(Value::ofNumber(x));
  // Elements are stored row by row, so cell (i, j) is element 4 * i + j.
  return Value::ofArray(3, 4, elements);
}

// Parsing throws on malformed text, so each test that uses this helper also checks that the plot
// data is valid JSON.
nlohmann::json dataOf(const std::string& function, const std::string& formula, const Value& result) {
  return nlohmann::json::parse(plotData(function, parseFormula(formula), result, "surface.png"));
}

// Only the last ending counts, in upper or lower case, and a name must stand before it: ".png"
// alone has no format, nor has "a.png.txt".
TEST(Plot, PictureFormatComesFromTheFileEnding) {
  const struct {
    const char* path;
    std::optional<PictureFormat> format;
  } cases[] = {{"a.png", PictureFormat::png}, {"dir/B.PNG", PictureFormat::png}, {"s.Svg", PictureFormat::svg},
               {".png", std::nullopt},        {"a.jpg", std::nullopt},         {"a.png.txt", std::nullopt},
               {"png", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(pictureFormatOf(c.path), c.format) << c.path;
}

TEST(Plot, BrantelTableIsASurfaceWithTheTermsOfTheFormula) {
  const auto d = dataOf("X_Brantel", brantelFormula, priceTable());
  EXPECT_EQ(d["kind"], "surface");
  EXPECT_EQ(d["format"], "png");
  EXPECT_EQ(d["picture"], "surface.png");
  EXPECT_EQ(d["product"], "Barrier");
  EXPECT_EQ(d["spot"], 100);
  EXPECT_EQ(d["maturity"], 0.5);
  EXPECT_EQ(d["v0"], 0.09);
  // The flag is written as the number 0 in the formula and must arrive as a JSON boolean.
  EXPECT_EQ(d["call"], false);
  EXPECT_EQ(d["strike"], 105);
  EXPECT_EQ(d["lowerBarrier"], 80);
  EXPECT_EQ(d["upperBarrier"], 125);
  EXPECT_EQ(d["result"]["values"][0][0], 4.2);
  EXPECT_EQ(d["result"]["values"][2][3], 1);
  EXPECT_EQ(d["formula"], brantelFormula);
}

// The model is the single number 5, so spot, maturity and v0 cannot be read from it. The table is
// still a surface, since missing terms only drop their own keys.
TEST(Plot, TermsThatAreNotLiteralsAreLeftOut) {
  // model of one cell, strike a text, barriers omitted
  const auto d = dataOf("X_Brantel", "=X_Brantel(\"DNT\",5,{2;2;1;0},TRUE,\"K\",,)", priceTable());
  EXPECT_EQ(d["kind"], "surface");
  EXPECT_EQ(d["product"], "DNT");
  EXPECT_EQ(d["call"], true);
  for (const char* absent : {"spot", "v0", "maturity", "strike", "lowerBarrier", "upperBarrier"})
    EXPECT_FALSE(d.contains(absent)) << absent;
}

TEST(Plot, AnythingButAPriceTableIsAHeatMap) {
  // Puts one value into a fresh price table, so each case breaks a single condition. For example
  // (2, 0) is element 2 * 4 + 0 = 8, the second variance.
  const auto shaped = [](std::size_t i, std::size_t j, Value v) {
    Value t = priceTable();
    t.elements[i * t.columns + j] = std::move(v);
    return t;
  };
  // Grids must rise strictly: a second variance of 0 after 0 is refused, as is a spot of 90 after
  // 100. A first spot of 0 leaves the grid rising, so that case fails only because spots must be
  // positive.
  const struct {
    const char* why;
    std::string function;
    Value result;
  } cases[] = {
      {"another function", "T_Grid", priceTable()},
      {"variance grid not ascending", "X_Brantel", shaped(2, 0, Value::ofNumber(0))},
      {"spot grid not ascending", "X_Brantel", shaped(0, 3, Value::ofNumber(90))},
      {"spot grid not positive", "X_Brantel", shaped(0, 1, Value::ofNumber(0))},
      {"a text in the body", "X_Brantel", shaped(1, 2, Value::ofText("x"))},
      {"a blank cell", "X_Brantel", shaped(1, 2, Value::blank())},
      {"too small", "X_Brantel", Value::ofArray(2, 2, std::vector<Value>(4, Value::ofNumber(1)))},
  };
  for (const auto& c : cases) {
    const auto d = dataOf(c.function, brantelFormula, c.result);
    EXPECT_EQ(d["kind"], "table") << c.why;
    // The formula does give a strike of 105, but terms are written only for a surface.
    EXPECT_FALSE(d.contains("strike")) << c.why;
    EXPECT_EQ(d["function"], c.function) << c.why;
  }
}

// A text, a number and an error value are all refused with PlotError. An exception of another type
// is not caught here and fails the test.
TEST(Plot, SingleValueHasNothingToDraw) {
  for (const Value& v : {Value::ofText("Err: unknown product"), Value::ofNumber(1), Value::ofError(15)}) {
    try {
      plotData("X_Brantel", parseFormula(brantelFormula), v, "a.png");
      // Reached only when plotData returns normally, which would otherwise let the test pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const PlotError& e) {
      EXPECT_NE(std::string(e.what()).find("not a table: there is nothing to draw"), std::string::npos) << e.what();
    }
  }
}

// The file name may follow as its own argument or after an equals sign. A missing name, an unknown
// ending and any number of formulas other than one, here 0 and 2, are usage errors.
TEST(Plot, CommandLineTakesOnePictureOfOneFormula) {
  EXPECT_EQ(parseCommandLine({"--plot", "a.svg", "addin.so", "=F()"}).plotPath, "a.svg");
  EXPECT_EQ(parseCommandLine({"--plot=b.PNG", "addin.so", "=F()"}).plotPath, "b.PNG");
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } wrong[] = {
      {{"addin.so", "=F()", "--plot"}, "--plot needs a file name after it, as in --plot surface.png"},
      {{"--plot=", "addin.so", "=F()"}, "--plot needs a file name"},
      {{"--plot", "a.jpg", "addin.so", "=F()"}, "give a file name ending in .png or .svg, not \"a.jpg\""},
      {{"--plot", "a.png", "addin.so"}, "--plot draws the result of one formula; the command line gives 0"},
      {{"--plot", "a.png", "addin.so", "=F()", "=G()"}, "the command line gives 2"},
  };
  for (const auto& c : wrong) {
    try {
      parseCommandLine(c.arguments);
      ADD_FAILURE() << c.message;
    } catch (const UsageError& e) {
      // The expected message need only be part of the full one, which is why the last case can
      // give just its ending.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Binary mode keeps the bytes as written, which the PNG signature check needs. A file that cannot
// be opened gives an empty text, so the checks on it fail without a crash.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Plot, DrawsPngAndSvgPictures) {
  for (const char* name : {"grid.png", "grid.svg"}) {
    const std::string path = hosttest::temporaryPath(name);
    const auto run = hosttest::runHost({"--plot", path, SAMPLE_ADDIN, "=T_Grid(4,5)"});
    const std::string picture = fileText(path);
    // The picture is already in memory, so the file goes before the checks and is not left behind.
    std::remove(path.c_str());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("(array of 4 rows and 5 columns"), std::string::npos) << "the result is printed too";
    // A PNG is recognised by its eight signature bytes, an SVG by its opening tag anywhere in the
    // text, since a header may come before it.
    if (std::string(name).find(".png") != std::string::npos)
      EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n");
    else
      EXPECT_NE(picture.find("<svg"), std::string::npos);
  }
}

TEST(Plot, FailureToDrawIsReportedAndFailsTheRun) {
  const std::string path = hosttest::temporaryPath("text.png");
  // A single text cannot be drawn, so the run must fail and leave no file at the path.
  const auto text = hosttest::runHost({"--plot", path, SAMPLE_ADDIN, "=T_Text(\"a\")"});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.err.find("xlhost: no picture: the result is a single value"), std::string::npos) << text.err;
  EXPECT_FALSE(std::ifstream(path).good());

  // The 2x2 grid can be drawn, so here the failure comes from writing: the folder does not exist,
  // and the system's reason must follow the path.
  const auto unwritable = hosttest::runHost({"--plot", "/nonexistent-dir/a.png", SAMPLE_ADDIN, "=T_Grid(2,2)"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("xlhost: no picture: cannot write /nonexistent-dir/a.png: No such file or directory"),
            std::string::npos)
      << unwritable.err;
}

}  // namespace
