// X_BrantelPrice over arrays: one pricing per element on a pool of threads,
// the formula's strikes of one spot and maturity sharing their slice.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ColumnMatrix.h"
#include "PriceManyBinding.h"
#include "InterruptWatch.h"
#include "request/FailureText.h"
#include "request/FormulaStrikes.h"
#include "request/PriceWithGreeksRequest.h"

namespace py = pybind11;

namespace brantel::python {

namespace {

using Numbers = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Table = std::optional<std::vector<std::vector<double>>>;

// The model's rows that may vary from element to element.
constexpr std::size_t spotRow = 0;
constexpr std::size_t maturityRow = 3;

// An argument's elements: its own, or its single one repeated.
class Column {
 public:
  explicit Column(const Numbers& a) : data_(a.data()), step_(a.size() == 1 ? 0 : 1) {}
  double operator[](py::ssize_t i) const { return data_[i * step_]; }

 private:
  const double* data_;
  py::ssize_t step_;
};

struct Failure {
  py::ssize_t index;
  std::string text;
  bool memory;  // std::bad_alloc: MemoryError, as for one pricing
};

// One spot and maturity: its formula, made by the first worker that needs it
// and copied by the others (the copies share the panels), let go when the
// group's last element is priced.
struct Group {
  std::once_flag made;
  std::optional<Tarvik::FormulaStrikes> formula;
  std::atomic<std::size_t> remaining{0};
};

// A worker's copies of the groups' formulas it met last: a handful, so that
// arrays of many spots do not keep every slice's panels.
class FormulaCache {
 public:
  template <typename Make>
  std::optional<Tarvik::FormulaStrikes>& of(std::size_t group, Make&& make) {
    for (Entry& e : entries_) {
      if (e.group == group) {
        return e.strikes;
      }
    }
    if (entries_.size() < capacity) {
      entries_.push_back({group, make()});
      return entries_.back().strikes;
    }
    Entry& oldest = entries_[next_];
    next_ = (next_ + 1) % capacity;
    oldest = Entry{group, make()};
    return oldest.strikes;
  }

 private:
  static constexpr std::size_t capacity = 32;
  struct Entry {
    std::size_t group;
    std::optional<Tarvik::FormulaStrikes> strikes;
  };
  std::vector<Entry> entries_;
  std::size_t next_ = 0;
};

class Batch {
 public:
  Batch(const std::string& product, const std::vector<double>& model,
        const std::optional<std::vector<double>>& accuracy, const std::string& method,
        const Tarvik::ScheduleTables& schedule, const Tarvik::ModelTables& extensions)
      : product_(product), model_(model), accuracy_(accuracy ? columnMatrix(*accuracy) : Tarvik::MatrixPtr()),
        method_(method), schedule_(schedule), extensions_(extensions) {}

  // Chunks small where each pricing may be long (the scheme), larger where they take microseconds.
  std::size_t chunk() const {
    const bool grid = accuracy_ && accuracy_->size1 * accuracy_->size2 > 1;
    return product_ == "Vanilla" && method_ != "pde" && !grid ? 16 : 1;
  }

  Tarvik::MatrixPtr modelColumn(double spot, double maturity) const {
    std::vector<double> column = model_;
    if (column.size() > maturityRow) {
      column[spotRow] = spot;
      column[maturityRow] = maturity;
    }
    return columnMatrix(column);
  }

  std::optional<Tarvik::FormulaStrikes> formula(double spot, double maturity) const {
    return Tarvik::FormulaStrikes::forRequest(product_, modelColumn(spot, maturity), accuracy_, method_, schedule_,
                                              extensions_);
  }

  Tarvik::PriceAndGreeks request(double spot, double maturity, std::int32_t callPut, double strike, double lower,
                                 double upper, double rebate, const Tarvik::StopQuery& stop) const {
    return Tarvik::priceWithGreeksRequest(product_.c_str(), modelColumn(spot, maturity), accuracy_, callPut, strike,
                                          lower, upper, rebate, stop, method_, schedule_, extensions_);
  }

 private:
  std::string product_;
  std::vector<double> model_;
  Tarvik::MatrixPtr accuracy_;
  std::string method_;
  Tarvik::ScheduleTables schedule_;
  Tarvik::ModelTables extensions_;
};

// (figures n x 6, grids n x 3 with 0 for none, failures [(index, text, memory)]). The arrays have one size n or
// one element (the Python layer broadcasts them). The failures are those a loop would meet, in index order;
// with stopAtFailure, where the elements go out in order (the scheme's), no pricing starts past the first
// failure found and every one before it ends.
py::tuple priceMany(const std::string& product, const std::vector<double>& model,
                    const std::optional<std::vector<double>>& accuracy, const std::string& method, const Table& curves,
                    const Table& dividends, const Table& dates, const Table& jumps, const Table& pieces,
                    const Numbers& spot, const Numbers& maturity, const Numbers& callPut, const Numbers& strike,
                    const Numbers& lower, const Numbers& upper, const Numbers& rebate, int threads,
                    bool stopAtFailure) {
  const std::initializer_list<const Numbers*> arrays = {&spot, &maturity, &callPut, &strike, &lower, &upper, &rebate};
  py::ssize_t n = 1;
  for (const Numbers* a : arrays) {
    n = a->size() != 1 ? a->size() : n;
  }
  for (const Numbers* a : arrays) {
    if (a->size() != n && a->size() != 1) {
      throw py::value_error("price_many: the arrays differ in size");
    }
  }
  const Batch batch(product, model, accuracy, method,
                    Tarvik::ScheduleTables{optionalTable(curves), optionalTable(dividends), optionalTable(dates)},
                    Tarvik::ModelTables{optionalTable(jumps), optionalTable(pieces)});
  py::array_t<double> figures({n, py::ssize_t{6}});
  py::array_t<std::int32_t> grids({n, py::ssize_t{3}});
  double* out = figures.mutable_data();
  std::int32_t* gridOut = grids.mutable_data();
  // An array of one element stands for all.
  const Column s(spot), t(maturity), c(callPut), k(strike), lo(lower), up(upper), rb(rebate);

  // One group a distinct (spot, maturity), by their bits. Where the formula
  // may price, the elements go out group by group so that a worker's strikes
  // share their slice; the scheme's go out in order, one at a time.
  const std::size_t chunk = batch.chunk();
  std::vector<std::size_t> groupOf(static_cast<std::size_t>(n));
  std::size_t groupCount = 0;
  std::vector<py::ssize_t> order(static_cast<std::size_t>(n));
  for (py::ssize_t i = 0; i < n; ++i) {
    order[static_cast<std::size_t>(i)] = i;
  }
  if (chunk > 1) {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> groups;
    for (py::ssize_t i = 0; i < n; ++i) {
      const auto key = std::make_pair(std::bit_cast<std::uint64_t>(s[i]), std::bit_cast<std::uint64_t>(t[i]));
      groupOf[static_cast<std::size_t>(i)] = groups.try_emplace(key, groups.size()).first->second;
    }
    std::stable_sort(order.begin(), order.end(), [&](py::ssize_t a, py::ssize_t b) {
      return groupOf[static_cast<std::size_t>(a)] < groupOf[static_cast<std::size_t>(b)];
    });
    groupCount = groups.size();
  }
  std::vector<Group> groups(groupCount);
  for (const std::size_t g : groupOf) {
    if (chunk > 1) {
      groups[g].remaining.fetch_add(1, std::memory_order_relaxed);
    }
  }
  // Out of order, every element is priced and the first failure found after.
  const bool stopEarly = stopAtFailure && chunk == 1;

  InterruptWatch watch;
  std::atomic<bool> stopped{false};
  const Tarvik::StopQuery stop = [&] {
    if (stopped.load(std::memory_order_relaxed)) {
      return true;
    }
    if (watch()) {
      stopped.store(true);
      return true;
    }
    return false;
  };
  std::atomic<py::ssize_t> firstFailure{n};
  std::mutex failuresMutex;
  std::vector<Failure> failures;
  auto fail = [&](py::ssize_t i, std::string text, bool memory) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::fill(out + 6 * i, out + 6 * i + 6, nan);
    std::fill(gridOut + 3 * i, gridOut + 3 * i + 3, 0);
    const std::lock_guard<std::mutex> lock(failuresMutex);
    failures.push_back({i, std::move(text), memory});
    py::ssize_t seen = firstFailure.load();
    while (i < seen && !firstFailure.compare_exchange_weak(seen, i)) {
    }
  };
  auto priceOne = [&](py::ssize_t i, FormulaCache& cache) {
    const std::int32_t cp = c[i] >= 1 ? 1 : 0;
    try {
      std::optional<Tarvik::PriceAndGreeks> r;
      std::optional<Tarvik::FormulaStrikes> none;
      const std::size_t g = groupOf[static_cast<std::size_t>(i)];
      std::optional<Tarvik::FormulaStrikes>& formula =
          chunk > 1 ? cache.of(g, [&] {
            std::call_once(groups[g].made, [&] { groups[g].formula = batch.formula(s[i], t[i]); });
            return groups[g].formula;
          })
                    : none;
      struct Done {
        Group* group;
        ~Done() {
          if (group != nullptr && group->remaining.fetch_sub(1) == 1) {
            group->formula.reset();
          }
        }
      } done{chunk > 1 ? &groups[g] : nullptr};
      if (formula) {
        r = formula->price(cp, k[i], lo[i], up[i], rb[i]);
      }
      if (!r) {
        // The request itself, for all it prices and for the text of what it refuses.
        r = batch.request(s[i], t[i], cp, k[i], lo[i], up[i], rb[i], stop);
      }
      const double row[6] = {r->price, r->delta, r->gamma, r->vega, r->theta, r->error};
      std::copy(row, row + 6, out + 6 * i);
      const bool onGrid = !r->formula && r->grid.timeSteps != 0;
      gridOut[3 * i] = onGrid ? r->grid.varianceIntervals : 0;
      gridOut[3 * i + 1] = onGrid ? r->grid.logSpotIntervals : 0;
      gridOut[3 * i + 2] = onGrid ? r->grid.timeSteps : 0;
    } catch (const std::bad_alloc&) {
      fail(i, "the grid does not fit in memory", true);
    } catch (const std::runtime_error& failure) {
      fail(i, Tarvik::failureText(failure.what()), false);
    }
  };

  std::atomic<std::size_t> next{0};
  auto work = [&] {
    FormulaCache cache;
    for (;;) {
      const std::size_t begin = next.fetch_add(chunk);
      if (begin >= static_cast<std::size_t>(n) || stopped.load() ||
          (stopEarly && static_cast<py::ssize_t>(begin) > firstFailure.load())) {
        return;
      }
      const std::size_t end = std::min(static_cast<std::size_t>(n), begin + chunk);
      for (std::size_t j = begin; j < end; ++j) {
        priceOne(order[j], cache);
      }
    }
  };
  const std::size_t chunks = (static_cast<std::size_t>(n) + chunk - 1) / chunk;
  const std::size_t helpers = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), chunks);
  {
    py::gil_scoped_release unlocked;
    std::vector<std::thread> pool;
    for (std::size_t h = 1; h < helpers; ++h) {
      pool.emplace_back(work);
    }
    // The caller's thread prices too: Ctrl-C is seen there.
    work();
    for (std::thread& thread : pool) {
      thread.join();
    }
  }
  if (watch.interrupted()) {
    throw py::error_already_set();
  }
  std::sort(failures.begin(), failures.end(), [](const Failure& a, const Failure& b) { return a.index < b.index; });
  py::list failed;
  for (const Failure& f : failures) {
    failed.append(py::make_tuple(f.index, f.text, f.memory));
  }
  return py::make_tuple(figures, grids, failed);
}

}  // namespace

void bindPriceMany(py::module_& module) {
  module.def("price_many", &priceMany, py::arg("product"), py::arg("model"), py::arg("accuracy"), py::arg("method"),
             py::arg("curves"), py::arg("dividends"), py::arg("dates"), py::arg("jumps"), py::arg("pieces"),
             py::arg("spot"), py::arg("maturity"), py::arg("call_put"), py::arg("strike"), py::arg("lower"),
             py::arg("upper"), py::arg("rebate"), py::arg("threads"), py::arg("stop_at_failure"),
             "X_BrantelPrice over arrays of one size (or of one element, for all) on threads: (figures n x 6, "
             "grids n x 3 with 0 for none, failures [(index, text, memory)] in index order).");
}

}  // namespace brantel::python
