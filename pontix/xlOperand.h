#pragma once
// xlOper4, the kit's wrapper of the host's value record: ownership of the
// memory a value points to, construction from plain values, checked
// conversions, a read-only array view and the per-thread result slot.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "pontix/diagnostics.h"
#include "pontix/hostInterface.h"
#include "pontix/visibility.h"

PONTIX_HIDDEN_BEGIN
namespace pontix::v0_1_0 {

class ConstCellMatrixRef;

// Exactly the host's record: a pointer to one is a record pointer, a block of
// them is the host's array of records.
//
// Memory: a code with xlbitDLLFree points to a string buffer or an element
// block from malloc, which the kit frees; a code with xlbitXLFree points to
// host memory, which the kit never frees and refuses to reset.
class xlOper4 : public XLOPER {
 public:
  xlOper4() noexcept;  // missing, value bytes zero
  explicit xlOper4(const char* text);         // kit-owned string; null is empty
  explicit xlOper4(const std::string& text);  // kit-owned string
  explicit xlOper4(bool value) noexcept;
  explicit xlOper4(double value) noexcept;
  explicit xlOper4(xlError error) noexcept;
  // Neither a logical nor a number: say which.
  xlOper4(int) = delete;

  // Deep copies: the copy owns its own string or array.
  xlOper4(const xlOper4& other);
  xlOper4& operator=(const xlOper4& other);
  // Takes the value as it is, ownership included; the source becomes missing.
  xlOper4(xlOper4&& other) noexcept;
  xlOper4& operator=(xlOper4&& other) noexcept;

  // Releases what the value owns. A host-owned value is left to the host, so
  // destruction never raises.
  ~xlOper4();

  // Releases what the value owns and makes it missing; refuses host-owned
  // strings and arrays, which then stay as they are.
  void reset();

  // A kit-owned array of rows × columns missing values; 0..65535 each.
  void resize(int rows, int columns);

  // Converts to int (std::int32_t), double, bool or std::string.
  template <class T>
  T castValue() const;

  // A view of an array-kind value.
  template <class T>
  T get() const;

  // The character count of a string-kind value.
  std::size_t stringLength() const;

  // 0x0002, 0x1002, 0x4002; 0x0040, 0x1040, 0x4040.
  bool isStringKind() const noexcept;
  bool isArrayKind() const noexcept;

 private:
  void storeText(const char* text, std::size_t length);
  void assignFrom(const xlOper4& source);
};

static_assert(sizeof(xlOper4) == sizeof(XLOPER), "xlOper4 adds no field");
static_assert(std::is_standard_layout_v<xlOper4>, "xlOper4 keeps the record's layout");

// The kit's name for a value record parameter.
using xlOperand = xlOper4;

template <>
std::int32_t xlOper4::castValue<std::int32_t>() const;
template <>
double xlOper4::castValue<double>() const;
template <>
bool xlOper4::castValue<bool>() const;
template <>
std::string xlOper4::castValue<std::string>() const;

// Read-only view of an array-kind value; copies and releases nothing.
class ConstCellMatrixRef {
 public:
  explicit ConstCellMatrixRef(const xlOper4& array) noexcept : array_(&array) {}

  std::size_t rows() const noexcept { return array_->val.array.rows; }
  std::size_t columns() const noexcept { return array_->val.array.columns; }

  // Element (i, j), row-major.
  const xlOper4& operator()(std::size_t i, std::size_t j) const noexcept {
    return static_cast<const xlOper4*>(array_->val.array.lparray)[i * columns() + j];
  }

 private:
  const xlOper4* array_;
};

template <>
ConstCellMatrixRef xlOper4::get<ConstCellMatrixRef>() const;

// "xltypeNum", "xltypeStr|xlbitDLLFree", ..., "Unknown xltype".
std::string typeName(std::uint16_t code);

// "xlerrNA", ...; any other code as its decimal digits.
std::string errorName(int code);

// The calling thread's result slot, set to #VALUE! without releasing anything.
xlOper4* resultSlot() noexcept;
// The slot holding a kit-owned copy of the text.
xlOper4* returnText(const std::string& text);
// The slot holding the error value.
xlOper4* returnError(int code) noexcept;
// The slot holding a copy of the value.
xlOper4* returnValue(const xlOper4& value);

}  // namespace pontix::v0_1_0
PONTIX_HIDDEN_END
