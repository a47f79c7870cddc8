/*
 * Turns a parsed signature and its converted argument slots into one libffi call, then reads the
 * raw return as a Value. libffi receives only the pointers that storage() gives, so the slots must
 * stay alive until the call returns. A P or R result also keeps its record pointer, because the
 * caller releases the record after it has been read.
 */
#include "ProcedureCall.h"
#include "platform/WorksheetLimits.h"

#include <ffi.h>

#include <cstring>
#include <stdexcept>

namespace xlhost {

namespace {

ffi_type* ffiTypeOf(TypeLetter letter) {
  switch (letter) {
    case TypeLetter::real:
      return &ffi_type_double;
    case TypeLetter::int32:
      return &ffi_type_sint32;
    case TypeLetter::int16:
    case TypeLetter::logical:
      return &ffi_type_sint16;
    case TypeLetter::text:
    case TypeLetter::value:
    case TypeLetter::reference:
      return &ffi_type_pointer;
  }
  return &ffi_type_void;
}

}  // namespace

ProcedureResult callProcedure(void* address, const Signature& signature,
                              std::vector<std::unique_ptr<ArgumentSlot>>& arguments) {
  // The cif keeps a pointer to the types array, so this vector must not change or go away between
  // ffi_prep_cif and ffi_call.
  std::vector<ffi_type*> types;
  std::vector<void*> values;
  for (auto& slot : arguments) {
    types.push_back(ffiTypeOf(slot->letter));
    values.push_back(slot->storage());
  }
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), ffiTypeOf(signature.result),
                   types.data()) != FFI_OK)
    throw std::runtime_error("the foreign-function library cannot describe this signature");

  union {
    ffi_arg integer;
    double real;
    void* pointer;
  } returned{};
  ffi_call(&cif, FFI_FN(address), &returned, values.data());

  ProcedureResult result;
  switch (signature.result) {
    case TypeLetter::real:
      result.value = Value::ofNumber(returned.real);
      break;
    case TypeLetter::int32:
      result.value = Value::ofNumber(static_cast<std::int32_t>(returned.integer));
      break;
    case TypeLetter::int16:
      result.value = Value::ofNumber(static_cast<std::int16_t>(returned.integer));
      break;
    case TypeLetter::logical:
      result.value = Value::ofBool(static_cast<std::int16_t>(returned.integer) != 0);
      break;
    case TypeLetter::text: {
      const auto* text = static_cast<const char*>(returned.pointer);
      // Reads up to the terminator or 255 bytes, whichever comes first, so a longer text is cut.
      result.value = text == nullptr ? Value::invalidRecord("a null text pointer")
                                     : Value::ofText(std::string(text, strnlen(text, platform::maxTextLength)));
      break;
    }
    case TypeLetter::value:
    case TypeLetter::reference:
      result.record = static_cast<XLOPER*>(returned.pointer);
      result.value = readRecord(result.record);
      break;
  }
  return result;
}

}  // namespace xlhost
