#pragma once
// xlhost --plot: a picture of an array result, drawn by Python's matplotlib in a
// child process from a data file that xlhost writes.

#include "FormulaParser.h"
#include "HostValue.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace xlhost {

enum class PictureFormat { png, svg };

// The format a picture file's ending asks for (.png or .svg, any letter case).
std::optional<PictureFormat> pictureFormatOf(const std::string& path);

// A failure to draw, worded for the person who asked for the picture.
class PlotError : public std::runtime_error {
 public:
  explicit PlotError(const std::string& what, bool reported = false) : std::runtime_error(what), reported_(reported) {}
  // The drawing program has already said what went wrong.
  bool reported() const { return reported_; }

 private:
  bool reported_;
};

// The drawing's data as JSON. An X_Brantel result laid out as a price table
// (corner the price, variance grid down column 0, spot grid along row 0) is a
// "surface", with the contract terms that the formula gives as literals;
// any other array is a "table" drawn as a heat map. Throws PlotError for a
// result that is not an array.
std::string plotData(const std::string& functionName, const Formula& formula, const Value& result,
                     const std::string& picturePath);

// Writes the data to a temporary file and runs the drawing program on it.
void drawPicture(const std::string& data);

}  // namespace xlhost
