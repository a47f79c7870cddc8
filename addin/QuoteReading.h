#pragma once
// Reading X_BrantelCalibrate's quotes and start from the cells.

#include <optional>
#include <vector>

#include "Calibration/CalibrationQuotes.h"
#include "Calibration/ExtendedModel.h"
#include "Calibration/SurfaceSlice.h"
#include "pontix/pontix.h"

namespace brantel {

// A range of 3 to 5 columns, one quote a row: maturity, strike, vol, then
// optionally rate and dividend yield (missing columns and blank cells in them
// are 0). Blank rows are skipped, and so is a first row of texts that are not
// numbers (a header). Each cell is read as readNumber reads it, labelled
// "quotes: vol (row 3)"; a row with a blank maturity, strike or vol is refused.
// The numbers' ranges are checked by Tarvik::checkQuotes.
std::vector<Tarvik::MarketQuote> readQuotes(const pontix::v0_1_0::xlOperand* quotes);

// Omitted or blank: none. Else the five numbers κ, θ, σ, ρ, v0 in a column.
std::optional<Tarvik::HestonNumbers> readStart(const pontix::v0_1_0::xlOperand* start);

// The model X_BrantelCalibrate fits: "Heston" (omitted or blank), "Piecewise"
// or "Bates", in any case.
enum class FittedModel { heston, piecewise, bates };
FittedModel readFittedModel(const pontix::v0_1_0::xlOperand* model);

// The shape of a piecewise or Bates fit: for piecewise the break times (a
// number or a row or column of them, blank cells skipped) and the names of
// the piecewise numbers ("kappa" when blank; "kappa,theta": names among
// kappa, theta, sigma, rho parted by commas, semicolons or spaces). For the
// other models breaks and piecewise must be omitted or blank.
Tarvik::ModelShape readModelShape(FittedModel model, const pontix::v0_1_0::xlOperand* breaks,
                                  const pontix::v0_1_0::xlOperand* piecewise);

// Omitted or blank: none. Else a column of κ, θ, σ, ρ, v0 (each starting every
// piece), with Bates's λ, ν, δ after them for Bates.
std::optional<std::vector<double>> readShapedStart(FittedModel model, const pontix::v0_1_0::xlOperand* start);

}  // namespace brantel
