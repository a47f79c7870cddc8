// Conversions of worksheet values to plain values, and the names of type and
// error codes used in every message about them.
#include <boost/lexical_cast.hpp>

#include <cmath>
#include <string>

#include "pontix/xlOperand.h"

namespace pontix::v0_1_0 {

namespace {

constexpr const char* castFunction = "pontix::v0_1_0::xlOper4::castValue";

std::string numberText(double number) {
  // NaN and infinity are spelled out here because C libraries differ in how printf writes them.
  if (std::isnan(number)) {
    return std::signbit(number) ? "-nan" : "nan";
  }
  if (std::isinf(number)) {
    return number < 0 ? "-inf" : "inf";
  }
  // 17 significant digits identify every double exactly, at the price of texts such as
  // 0.10000000000000001 for 0.1.
  return formatText("%.*g", 17, number);
}

std::string countedText(const XLOPER& value) {
  if (value.val.str == nullptr) {
    return {};
  }
  // The text is length-prefixed and needs no terminator. The cast matters for lengths above 127:
  // where char is signed, 200 would read as -56 and become a huge size.
  return std::string(value.val.str + 1, static_cast<unsigned char>(value.val.str[0]));
}

}  // namespace

template <>
std::int32_t xlOper4::castValue<std::int32_t>() const {
  switch (xltype) {
    case xltypeNum:
      // Truncation toward zero lands in range only from inside these bounds;
      // a NaN fails the test too.
      if (!(val.num > -2147483649.0 && val.num < 2147483648.0)) {
        PONTIX_RAISE(castFunction, "Cannot cast to int from the number " + numberText(val.num) +
                                       ", outside the 32-bit integer range");
      }
      // The fraction is dropped, not rounded: 2147483647.9 gives 2147483647 and -2.7 gives -2.
      return static_cast<std::int32_t>(val.num);
    case xltypeInt:
      return val.w;
    case xltypeBool:
      return val.xbool != 0 ? 1 : 0;
    default:
      break;
  }
  if (isStringKind()) {
    // lexical_cast needs the whole text to be an integer: "12" gives 12, while "12.5", " 12" and
    // an empty text throw boost::bad_lexical_cast, not the error raised below.
    return boost::lexical_cast<std::int32_t>(countedText(*this));
  }
  PONTIX_RAISE(castFunction, "Unsupported conversion from " + typeName(xltype));
}

template <>
double xlOper4::castValue<double>() const {
  switch (xltype) {
    case xltypeNum:
      return val.num;
    case xltypeInt:
      return val.w;
    case xltypeBool:
      return val.xbool != 0 ? 1.0 : 0.0;
    default:
      break;
  }
  if (isStringKind()) {
    // Accepts exponents, so "1e3" gives 1000; an empty text or trailing characters throw
    // boost::bad_lexical_cast.
    return boost::lexical_cast<double>(countedText(*this));
  }
  PONTIX_RAISE(castFunction, "Unsupported conversion from " + typeName(xltype));
}

template <>
bool xlOper4::castValue<bool>() const {
  switch (xltype) {
    case xltypeNum:
      return val.num != 0;  // a NaN is true
    case xltypeInt:
      return val.w != 0;
    case xltypeBool:
      return val.xbool != 0;
    default:
      break;
  }
  if (isStringKind()) {
    // Tests the length and not the content, so the texts "0" and "FALSE" are both true.
    return stringLength() > 0;
  }
  PONTIX_RAISE(castFunction, "Cannot cast to bool from " + typeName(xltype));
}

template <>
std::string xlOper4::castValue<std::string>() const {
  switch (xltype) {
    case xltypeNum:
      return numberText(val.num);
    case xltypeInt:
      return std::to_string(val.w);
    case xltypeBool:
      // Written as a digit, so the text converts back through the numeric casts above.
      return val.xbool != 0 ? "1" : "0";
    case xltypeErr:
      // Error values are accepted here, whereas the casts to numbers and to bool raise on them.
      return errorName(val.err);
    default:
      break;
  }
  if (isStringKind()) {
    return countedText(*this);
  }
  PONTIX_RAISE(castFunction, "Cannot cast to string from " + typeName(xltype));
}

template <>
ConstCellMatrixRef xlOper4::get<ConstCellMatrixRef>() const {
  // A single value is not treated as a 1x1 matrix; it raises.
  if (!isArrayKind()) {
    PONTIX_RAISE("pontix::v0_1_0::xlOper4::get", "Cannot cast to ConstCellMatrixRef from " + typeName(xltype));
  }
  return ConstCellMatrixRef(*this);
}

// Ownership bits are appended to the name of the kind, so a string marked as host memory reads
// "xltypeStr|xlbitXLFree".
std::string typeName(std::uint16_t code) {
  std::string suffix;
  if ((code & xlbitXLFree) != 0) {
    suffix += "|xlbitXLFree";
  }
  if ((code & xlbitDLLFree) != 0) {
    suffix += "|xlbitDLLFree";
  }
  struct Name {
    std::uint16_t bits;
    const char* name;
  };
  // First match wins; big data is the string and integer bits together.
  static constexpr Name names[] = {
      {xltypeBigData, "xltypeBigData"}, {xltypeNum, "xltypeNum"},   {xltypeStr, "xltypeStr"},
      {xltypeBool, "xltypeBool"},       {xltypeRef, "xltypeRef"},   {xltypeErr, "xltypeErr"},
      {xltypeFlow, "xltypeFlow"},       {xltypeMulti, "xltypeMulti"}, {xltypeMissing, "xltypeMissing"},
      {xltypeNil, "xltypeNil"},         {xltypeSRef, "xltypeSRef"}, {xltypeInt, "xltypeInt"},
  };
  for (const Name& entry : names) {
    // All bits of an entry must be present: a plain string lacks the integer bit, passes over
    // xltypeBigData and matches xltypeStr. With big data further down the table, its string bit
    // would match first.
    if ((code & entry.bits) == entry.bits) {
      return entry.name + suffix;
    }
  }
  return "Unknown xltype" + suffix;
}

std::string errorName(int code) {
  switch (code) {
    case xlerrNull:
      return "xlerrNull";
    case xlerrDiv0:
      return "xlerrDiv0";
    case xlerrValue:
      return "xlerrValue";
    case xlerrRef:
      return "xlerrRef";
    case xlerrName:
      return "xlerrName";
    case xlerrNum:
      return "xlerrNum";
    case xlerrNA:
      return "xlerrNA";
    case xlerrGettingData:
      return "xlerrGettingData";
    default:
      // An unknown code is given as its decimal number, so a message about it still shows the
      // value.
      return std::to_string(code);
  }
}

}  // namespace pontix::v0_1_0
