// Encoding tests of engine fields.
#include "common/ValueHandling/UnicodeFieldTests.h"

int unicode_is_unicode_data_type(int32_t dataType) {
  switch (dataType) {
    case 1: case 2: case 3: case 4: case 5: case 7: case 16: case 18: case 22: return 1;
    default: return 0;
  }
}

int unicode_field_needs_conversion(int32_t, const void* descriptor) {
  if (descriptor == nullptr) return 0;
  int32_t charset = *static_cast<const int32_t*>(descriptor);
  return charset != 0 && charset != 1 ? 1 : 0;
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
