// The value wrapper alone: a short program of constructions, copies, moves,
// conversions, resets, resizes and releases over a few values and the host's
// records, each checked against what the wrapper promises.
#include <boost/lexical_cast.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FuzzBytes.h"
#include "HostRecords.h"
#include "pontix/addinInitialiser.h"
#include "pontix/entryPoints.h"
#include "pontix/xlOperand.h"

using namespace pontix::v0_1_0;
using brantel::fuzz::FuzzBytes;
using brantel::fuzz::HostRecords;

// xlAutoFree is the kit's entry point, and the kit needs an add-in around it.
PONTIX_ADDIN("Value Wrapper Fuzzer");

namespace {

constexpr std::size_t poolSize = 4;
constexpr int maxOperations = 64;
// Copies into an array's own element double it; this keeps a program small.
constexpr std::size_t maxRecords = 4096;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "oracle: %s\n", what);
  std::abort();
}

void require(bool ok, const char* what) {
  if (!ok) {
    fail(what);
  }
}

std::size_t recordCount(const XLOPER& value) {
  const auto& v = static_cast<const xlOper4&>(value);
  if (!v.isArrayKind()) {
    return 1;
  }
  std::size_t count = 1;
  const std::size_t elements = std::size_t{v.val.array.rows} * v.val.array.columns;
  for (std::size_t k = 0; k < elements; ++k) {
    count += recordCount(v.val.array.lparray[k]);
  }
  return count;
}

// A value holding host memory: the kit refuses to reset it, and so to overwrite it.
bool holdsHostMemory(const XLOPER& value) {
  return (value.xltype & xlbitXLFree) != 0 && (value.xltype & (xltypeStr | xltypeMulti)) != 0;
}

std::string counted(const XLOPER& value) {
  return std::string(value.val.str + 1, static_cast<unsigned char>(value.val.str[0]));
}

// A record the host could pass, or an array of them.
const XLOPER& hostRecord(FuzzBytes& in, HostRecords& records) {
  const std::uint8_t shape = in.u8();
  if (shape % 4 != 0) {
    return *records.keep(records.cell(in, 1.0));
  }
  const std::uint16_t code = (shape & 0x10) != 0 ? static_cast<std::uint16_t>(xltypeMulti | xlbitXLFree) : xltypeMulti;
  return *records.keep(records.array(in, in.u8() % 6, in.u8() % 6, {}, code));
}

template <class T>
bool converts(const xlOper4& value, T& out) {
  try {
    out = value.castValue<T>();
    return true;
  } catch (const xlException&) {
  } catch (const boost::bad_lexical_cast&) {
  }
  return false;
}

void checkNumberRoundTrip(double x) {
  const xlOper4 number(x);
  double back = 0;
  require(converts(number, back), "a number does not convert to double");
  require(std::memcmp(&back, &x, sizeof x) == 0, "a number changed on its way back");
  std::string text;
  require(converts(number, text), "a number does not convert to text");
  const xlOper4 written(text);
  double parsed = 0;
  require(converts(written, parsed), "the text of a number does not read back");
  require(std::isnan(x) ? std::isnan(parsed) : parsed == x, "the text of a number reads back as another number");
}

void checkText(const std::string& characters) {
  const xlOper4 value(characters);
  require(value.xltype == (xltypeStr | xlbitDLLFree), "a text is not kit-owned");
  const std::size_t shown = characters.size() > 255 ? 255 : characters.size();
  require(value.stringLength() == shown, "a text's count is not its length up to 255");
  require(std::memcmp(value.val.str + 1, characters.data(), characters.size()) == 0,
          "a text's characters were not all kept");
  std::string back;
  require(converts(value, back) && back == characters.substr(0, shown), "a text does not read back");
}

void checkNames(std::uint16_t code, std::int32_t error) {
  const std::string type = typeName(code);
  require(!type.empty(), "an empty type name");
  const bool both = (code & xlbitXLFree) != 0 && (code & xlbitDLLFree) != 0;
  if (both) {
    require(type.ends_with("|xlbitXLFree|xlbitDLLFree"), "a type name without its ownership bits");
  }
  require(!errorName(error).empty(), "an empty error name");
}

void resetChecked(xlOper4& value) {
  const std::uint16_t before = value.xltype;
  try {
    value.reset();
  } catch (const xlException&) {
    require(value.xltype == before && (before & xlbitXLFree) != 0, "a refused reset changed the value");
    return;
  }
  require(value.xltype == xltypeMissing, "a reset value is not missing");
}

void freeChecked(xlOper4& value) {
  const std::uint16_t before = value.xltype;
  const bool hostOwned = (before & xlbitXLFree) != 0 && (before & (xltypeStr | xltypeMulti)) != 0;
  xlAutoFree(&value);
  require(hostOwned ? value.xltype == before : value.xltype == xltypeMissing, "xlAutoFree left a wrong value");
}

void walkArray(const xlOper4& value) {
  try {
    const auto view = value.get<ConstCellMatrixRef>();
    for (std::size_t i = 0; i < view.rows(); ++i) {
      for (std::size_t j = 0; j < view.columns(); ++j) {
        require(!typeName(view(i, j).xltype).empty(), "an element without a type name");
      }
    }
    require(value.isArrayKind(), "a view of a value that is not an array");
  } catch (const xlException&) {
    require(!value.isArrayKind(), "an array refused its view");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes in(data, size);
  HostRecords records;
  std::vector<xlOper4> pool(poolSize);

  for (int step = 0; step < maxOperations && !in.exhausted(); ++step) {
    const std::uint8_t op = in.u8();
    xlOper4& target = pool[in.u8() % poolSize];
    const xlOper4& other = pool[in.u8() % poolSize];
    // What the operation overwrites; a plain copy of a host code may hold host memory.
    XLOPER* destination = &target;
    const std::uint16_t before = target.xltype;
    try {
      switch (op % 20) {
        case 0: {
          const std::string characters = in.bytes(in.u16() % 600);
          checkText(characters);
          target = xlOper4(characters);
          break;
        }
        case 1: {
          const std::string characters = in.bytes(in.u16() % 600);
          target = xlOper4(characters.c_str());
          require(target.stringLength() == std::min<std::size_t>(std::strlen(characters.c_str()), 255),
                  "a C text's count is not its length up to 255");
          break;
        }
        case 2:
          target = xlOper4((in.u8() & 1) != 0);
          break;
        case 3: {
          const double x = brantel::fuzz::decodeNumber(in, 1.0);
          checkNumberRoundTrip(x);
          target = xlOper4(x);
          break;
        }
        case 4: {
          const std::int32_t code = in.i32();
          target = xlOper4(xlError{code});
          std::string name;
          require(converts(target, name) && name == errorName(static_cast<std::uint16_t>(code)),
                  "an error value does not read as its name");
          break;
        }
        case 5:
          if (recordCount(target) + recordCount(other) <= maxRecords) {
            target = other;
          }
          break;
        case 6: {
          const XLOPER& host = hostRecord(in, records);
          target = static_cast<const xlOper4&>(host);
          require(!target.isStringKind() || target.xltype == (xltypeStr | xlbitDLLFree),
                  "a copied text is not kit-owned");
          require(!target.isArrayKind() || target.xltype == (xltypeMulti | xlbitDLLFree),
                  "a copied array is not kit-owned");
          break;
        }
        case 7:
          if (recordCount(other) <= maxRecords) {
            const xlOper4 copy(other);
            require(copy.xltype == other.xltype || other.isStringKind() || other.isArrayKind(),
                    "a copy changed a plain value's code");
          }
          break;
        case 8:
          if (&target != &other) {
            const std::uint16_t code = other.xltype;
            target = std::move(const_cast<xlOper4&>(other));
            require(target.xltype == code && other.xltype == xltypeMissing, "a move did not take the value");
          }
          break;
        case 9:
          resetChecked(target);
          break;
        case 10: {
          int rows = in.u8() % 12;
          int columns = in.u8() % 12;
          if ((op & 0x80) != 0) {
            rows = in.i32();
            columns = in.i32();
          }
          const bool fits = rows >= 0 && rows <= 65535 && columns >= 0 && columns <= 65535;
          if (fits && std::int64_t{rows} * columns > std::int64_t{maxRecords}) {
            break;
          }
          try {
            target.resize(rows, columns);
            require(fits && target.xltype == (xltypeMulti | xlbitDLLFree) && target.val.array.rows == rows &&
                        target.val.array.columns == columns,
                    "a resized value is not a kit-owned array of that shape");
          } catch (const xlException&) {
            require(!fits || (target.xltype & xlbitXLFree) != 0, "resize refused a shape it can make");
          }
          break;
        }
        case 11:
          if (target.xltype == (xltypeMulti | xlbitDLLFree) && target.val.array.rows > 0 &&
              target.val.array.columns > 0 && recordCount(target) + recordCount(other) <= maxRecords) {
            const std::size_t count = std::size_t{target.val.array.rows} * target.val.array.columns;
            auto& element = static_cast<xlOper4&>(target.val.array.lparray[in.u16() % count]);
            destination = &element;
            // The source may be the array itself.
            element = other;
          }
          break;
        case 12: {
          std::int32_t n = 0;
          converts(target, n);
          break;
        }
        case 13: {
          double x = 0;
          if (converts(target, x) && target.xltype == xltypeNum) {
            require(std::memcmp(&x, &target.val.num, sizeof x) == 0, "a number converted to another double");
          }
          break;
        }
        case 14: {
          bool b = false;
          if (converts(target, b) && target.isStringKind()) {
            require(b == (target.stringLength() > 0), "a text's logical is not its non-emptiness");
          }
          break;
        }
        case 15: {
          std::string text;
          if (converts(target, text) && target.isStringKind()) {
            require(text == counted(target), "a text converted to other characters");
          }
          break;
        }
        case 16:
          walkArray(target);
          break;
        case 17:
          checkNames(in.u16(), in.i32());
          break;
        case 18:
          freeChecked(target);
          break;
        default: {
          xlOper4* slot = nullptr;
          switch (in.u8() % 4) {
          case 3: {
            // The host's action record, of any kind; without a host binding even action 1 gives #VALUE!.
            XLOPER action = hostRecord(in, records);
            slot = static_cast<xlOper4*>(xlAddInManagerInfo(&action));
            require(slot->xltype == xltypeErr || slot->xltype == (xltypeStr | xlbitDLLFree),
                    "xlAddInManagerInfo gave neither its name nor #VALUE!");
            break;
          }
            case 0:
              slot = returnError(in.i32());
              require(slot->xltype == xltypeErr, "returnError gave no error value");
              break;
            case 1:
              slot = returnText(in.bytes(in.u16() % 600));
              require(slot->xltype == (xltypeStr | xlbitDLLFree), "returnText gave no kit-owned text");
              break;
            default:
              if (recordCount(other) > maxRecords) {
                continue;
              }
              slot = returnValue(other);
              break;
          }
          freeChecked(*slot);
          break;
        }
      }
    } catch (const xlException&) {
      require(holdsHostMemory(*destination) && (destination != &target || target.xltype == before),
              "a refusal while overwriting a value that holds no host memory");
    }
  }
  // Host-owned codes copied into the pool are not the kit's to free; everything else is.
  for (xlOper4& value : pool) {
    if ((value.xltype & xlbitXLFree) == 0) {
      resetChecked(value);
    }
  }
  return 0;
}
