#pragma once

#include <cmath>
#include <cstddef>
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "VecMat/Matrix.h"
#include "VecMat/SparseMatrix.h"

namespace solver_test {

using Rows = std::vector<std::vector<double>>;

inline Tarvik::VectorPtr vectorOf(const std::vector<double>& values) {
  Tarvik::VectorPtr v = Tarvik::makeVector(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    (*v)[k] = values[k];
  }
  return v;
}

inline std::vector<double> valuesOf(const Tarvik::Vector& v) {
  std::vector<double> values(v.size);
  for (std::size_t k = 0; k < v.size; ++k) {
    values[k] = v[k];
  }
  return values;
}

// Whether text is "Err: <message> @ <file> : Line <digits>" and a newline.
inline bool isErrorText(const std::string& text, const std::string& message, const std::string& file) {
  const std::string prefix = "Err: " + message + " @ " + file + " : Line ";
  if (text.size() < prefix.size() + 2 || text.compare(0, prefix.size(), prefix) != 0 || text.back() != '\n') {
    return false;
  }
  const std::string line = text.substr(prefix.size(), text.size() - prefix.size() - 1);
  return std::all_of(line.begin(), line.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// A sparse matrix holding the non-zero entries of a dense table.
inline std::unique_ptr<Tarvik::SparseMatrix> sparseOf(const Rows& rows) {
  auto a = std::make_unique<Tarvik::SparseMatrix>(rows.size(), rows.front().size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < rows[i].size(); ++j) {
      if (rows[i][j] != 0.0) {
        a->set(i, j, rows[i][j]);
      }
    }
  }
  return a;
}

inline Rows denseOf(const Tarvik::SparseMatrix& a) {
  Rows rows(a.rows(), std::vector<double>(a.columns()));
  for (std::size_t i = 0; i < a.rows(); ++i) {
    for (std::size_t j = 0; j < a.columns(); ++j) {
      rows[i][j] = a.get(i, j);
    }
  }
  return rows;
}

inline Tarvik::MatrixPtr denseMatrixOf(const Tarvik::SparseMatrix& a) {
  Tarvik::MatrixPtr m = Tarvik::makeMatrix(a.rows(), a.columns());
  for (std::size_t i = 0; i < a.rows(); ++i) {
    for (std::size_t j = 0; j < a.columns(); ++j) {
      (*m)(i, j) = a.get(i, j);
    }
  }
  return m;
}

// ‖b − A·x‖ / ‖b‖.
inline double relativeResidual(const Tarvik::SparseMatrix& a, const Tarvik::VectorPtr& x,
                               const Tarvik::VectorPtr& b) {
  return Tarvik::norm(*(b - a.multiply(x))) / Tarvik::norm(*b);
}

inline double maxDifference(const Tarvik::Vector& x, const Tarvik::Vector& y) {
  double worst = 0.0;
  for (std::size_t k = 0; k < x.size; ++k) {
    worst = std::fmax(worst, std::fabs(x[k] - y[k]));
  }
  return worst;
}

// M/dt + K of a 2D convection-diffusion problem on the interior nodes of a
// uniform nx x ny grid over the unit square, with zero boundary values: lumped
// mass, 5-point diffusion and central convection with a velocity that varies
// over the domain, so the matrix is non-symmetric and not diagonally trivial.
// Assembled one contribution at a time, as the pricer assembles its systems.
inline std::unique_ptr<Tarvik::SparseMatrix> convectionDiffusion(std::size_t nx, std::size_t ny, double dt) {
  const double hx = 1.0 / static_cast<double>(nx + 1);
  const double hy = 1.0 / static_cast<double>(ny + 1);
  const double diffusion = 1.0;
  const std::size_t n = nx * ny;
  auto a = std::make_unique<Tarvik::SparseMatrix>(n, n);
  for (std::size_t iy = 0; iy < ny; ++iy) {
    for (std::size_t ix = 0; ix < nx; ++ix) {
      const std::size_t row = iy * nx + ix;
      const double x = static_cast<double>(ix + 1) * hx;
      const double y = static_cast<double>(iy + 1) * hy;
      const double ux = 40.0 * (y - 0.25);
      const double uy = -25.0 * x;
      a->add(row, row, hx * hy / dt);
      a->add(row, row, 2.0 * diffusion * (hy / hx + hx / hy));
      const double east = -diffusion * hy / hx + 0.5 * hy * ux;
      const double west = -diffusion * hy / hx - 0.5 * hy * ux;
      const double north = -diffusion * hx / hy + 0.5 * hx * uy;
      const double south = -diffusion * hx / hy - 0.5 * hx * uy;
      if (ix + 1 < nx) {
        a->add(row, row + 1, east);
      }
      if (ix > 0) {
        a->add(row, row - 1, west);
      }
      if (iy + 1 < ny) {
        a->add(row, row + nx, north);
      }
      if (iy > 0) {
        a->add(row, row - nx, south);
      }
    }
  }
  return a;
}

// A smooth field over the same nodes, as a known solution.
inline Tarvik::VectorPtr smoothField(std::size_t nx, std::size_t ny) {
  Tarvik::VectorPtr v = Tarvik::makeVector(nx * ny);
  for (std::size_t iy = 0; iy < ny; ++iy) {
    for (std::size_t ix = 0; ix < nx; ++ix) {
      const double x = static_cast<double>(ix + 1) / static_cast<double>(nx + 1);
      const double y = static_cast<double>(iy + 1) / static_cast<double>(ny + 1);
      (*v)[iy * nx + ix] = std::sin(3.0 * x) * std::exp(y) + x * y;
    }
  }
  return v;
}

}  // namespace solver_test
