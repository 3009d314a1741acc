// Encoding tests of engine fields.
#include "common/ValueHandling/UnicodeFieldTests.h"

#include "common/ValueHandling/FieldEncodingDescriptor.h"

int unicode_is_unicode_data_type(int32_t dataType) {
  switch (dataType) {
    case 1: case 2: case 3: case 4: case 5: case 7: case 16: case 18: case 22: return 1;
    default: return 0;
  }
}

int unicode_field_needs_conversion(int32_t dataType, const void* descriptor) {
  if (descriptor == nullptr) return 0;
  if (dataType == 21) {
    // A large object's descriptor holds its LOB object, whose encoding cannot be asked yet: one
    // that is held counts as explicitly encoded.
    return fieldEncodingPointer(static_cast<const FieldEncodingDescriptor*>(descriptor)) != nullptr
               ? 1
               : 0;
  }
  // The descriptor of any other type holds no charset (a byte order, a date-format node).
  const bool numberText = unicode_is_unicode_data_type(dataType) != 0;
  if (dataType != 0 && !numberText) return 0;
  const int32_t charset = *static_cast<const int32_t*>(descriptor);
  if (charset == 16) return numberText ? 0 : 1;  // the locale's charset: only for character data
  return charset >= 2 && charset <= 15 ? 1 : 0;
}

namespace {

// The charset code of a field of a type that carries one (character and numbers written as
// text), or -1.
int32_t fieldCharset(int32_t dataType, const void* descriptor) {
  if (descriptor == nullptr || (dataType != 0 && unicode_is_unicode_data_type(dataType) == 0)) {
    return -1;
  }
  return *static_cast<const int32_t*>(descriptor);
}

}  // namespace

int unicode_field_is_utf(int32_t dataType, const void* descriptor) {
  const int32_t charset = fieldCharset(dataType, descriptor);
  return charset >= 13 && charset <= 15 ? 1 : 0;
}

int unicode_field_is_ebcdic(int32_t dataType, const void* descriptor) {
  const int32_t charset = fieldCharset(dataType, descriptor);
  return charset >= 2 && charset <= 12 ? 1 : 0;
}
