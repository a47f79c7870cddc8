// Construction, ownership and copying of worksheet values.
#include "pontix/xlOperand.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/WorksheetLimits.h"
#include "pontix/countedString.h"

namespace pontix::v0_1_0 {

namespace {

void makeMissing(XLOPER& value) noexcept {
  std::memset(&value.val, 0, sizeof value.val);
  value.xltype = xltypeMissing;
}

std::size_t elementCount(const XLOPER& array) noexcept {
  return std::size_t{array.val.array.rows} * array.val.array.columns;
}

// Frees what the kit allocated for a value, down through the elements of a
// kit-owned array (a copied host array holds kit-owned strings); whatever the
// host owns is left to the host.
void releaseOwned(XLOPER& value) noexcept {
  if ((value.xltype & xlbitXLFree) != 0 || (value.xltype & xlbitDLLFree) == 0) {
    return;
  }
  if ((value.xltype & xltypeStr) != 0) {
    std::free(value.val.str);
  } else if ((value.xltype & xltypeMulti) != 0) {
    XLOPER* elements = value.val.array.lparray;
    if (elements != nullptr) {
      const std::size_t count = elementCount(value);
      for (std::size_t k = 0; k < count; ++k) {
        releaseOwned(elements[k]);
      }
    }
    std::free(elements);
  }
}

}  // namespace

xlOper4::xlOper4() noexcept : XLOPER{} { makeMissing(*this); }

xlOper4::xlOper4(const char* text) : xlOper4() {
  if (text == nullptr) {
    text = "";
  }
  storeText(text, std::strlen(text));
}

xlOper4::xlOper4(const std::string& text) : xlOper4() { storeText(text.data(), text.size()); }

xlOper4::xlOper4(bool value) noexcept : xlOper4() {
  xltype = xltypeBool;
  val.xbool = value ? 1 : 0;
}

xlOper4::xlOper4(double value) noexcept : xlOper4() {
  xltype = xltypeNum;
  val.num = value;
}

xlOper4::xlOper4(xlError error) noexcept : xlOper4() {
  xltype = xltypeErr;
  val.err = static_cast<std::uint16_t>(error.code);
}

xlOper4::xlOper4(const xlOper4& other) : xlOper4() { assignFrom(other); }

xlOper4& xlOper4::operator=(const xlOper4& other) {
  if (this == &other) {
    return *this;
  }
  // Built aside first: the source may be an element of this very value.
  xlOper4 copy;
  copy.assignFrom(other);
  reset();
  *this = std::move(copy);
  return *this;
}

xlOper4::xlOper4(xlOper4&& other) noexcept : XLOPER(other) { makeMissing(other); }

xlOper4& xlOper4::operator=(xlOper4&& other) noexcept {
  if (this != &other) {
    releaseOwned(*this);
    static_cast<XLOPER&>(*this) = other;
    makeMissing(other);
  }
  return *this;
}

xlOper4::~xlOper4() { releaseOwned(*this); }

void xlOper4::reset() {
  constexpr const char* function = "pontix::v0_1_0::xlOper4::reset";
  if ((xltype & xltypeStr) != 0 || (xltype & xltypeMulti) != 0) {
    if ((xltype & xlbitXLFree) != 0) {
      PONTIX_RAISE(function, "Cannot reset memory allocated by Excel!");
    }
    releaseOwned(*this);
  }
  makeMissing(*this);
}

void xlOper4::resize(int rows, int columns) {
  constexpr int largest = static_cast<int>(platform::maxArraySide);
  if (rows < 0 || rows > largest || columns < 0 || columns > largest) {
    PONTIX_RAISE("pontix::v0_1_0::xlOper4::resize",
                 formatText("Cannot make an array of %d x %d values", rows, columns));
  }
  reset();
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  xlOper4* elements = nullptr;
  if (count > 0) {
    elements = static_cast<xlOper4*>(std::malloc(count * sizeof(xlOper4)));
    if (elements == nullptr) {
      throw std::bad_alloc();
    }
    for (std::size_t k = 0; k < count; ++k) {
      new (&elements[k]) xlOper4();
    }
  }
  val.array.lparray = elements;
  val.array.rows = static_cast<std::uint16_t>(rows);
  val.array.columns = static_cast<std::uint16_t>(columns);
  xltype = xltypeMulti | xlbitDLLFree;
}

std::size_t xlOper4::stringLength() const {
  if (!isStringKind()) {
    PONTIX_RAISE("pontix::v0_1_0::xlOper4::stringLength", "Not a string");
  }
  return val.str == nullptr ? 0 : static_cast<unsigned char>(val.str[0]);
}

bool xlOper4::isStringKind() const noexcept {
  return xltype == xltypeStr || xltype == (xltypeStr | xlbitXLFree) || xltype == (xltypeStr | xlbitDLLFree);
}

bool xlOper4::isArrayKind() const noexcept {
  return xltype == xltypeMulti || xltype == (xltypeMulti | xlbitXLFree) ||
         xltype == (xltypeMulti | xlbitDLLFree);
}

// Every character is kept; the count byte says at most 255 of them.
void xlOper4::storeText(const char* text, std::size_t length) {
  auto* buffer = static_cast<char*>(std::malloc(length + 1));
  if (buffer == nullptr) {
    throw std::bad_alloc();
  }
  buffer[0] = countByte(length);
  if (length > 0) {
    std::memcpy(buffer + 1, text, length);
  }
  val.str = buffer;
  xltype = xltypeStr | xlbitDLLFree;
}

// Into a missing value.
void xlOper4::assignFrom(const xlOper4& source) {
  if (source.isStringKind()) {
    const std::string text = source.castValue<std::string>();
    storeText(text.data(), text.size());
  } else if (!source.isArrayKind()) {
    std::memcpy(&val, &source.val, sizeof val);
    xltype = source.xltype;
  } else {
    const auto view = source.get<ConstCellMatrixRef>();
    resize(static_cast<int>(view.rows()), static_cast<int>(view.columns()));
    auto* elements = static_cast<xlOper4*>(val.array.lparray);
    for (std::size_t i = 0; i < view.rows(); ++i) {
      for (std::size_t j = 0; j < view.columns(); ++j) {
        elements[i * view.columns() + j] = view(i, j);
      }
    }
  }
}

}  // namespace pontix::v0_1_0
