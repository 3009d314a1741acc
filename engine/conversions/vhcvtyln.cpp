// Lengths of engine data types. The invocation's conversion settings raise the limits of the
// decimal and edited types to 256. Floating point has values only in the forms the number
// routines take: type 10 of 4 bytes (and, with the conversion settings, of 8 and 16 bytes),
// type 11 of 8 bytes. A field of another length would be read as no float its bytes could be,
// so its definition is refused like any length the type cannot have.
#include "engine/conversions/vhcvtyln.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmaxlen.h"

int32_t currentCobolDialect = 1;

int vh_check_type_length(int32_t dataType, int32_t* length) {
  if (*length == 0) {
    switch (dataType) {
      case 0: case 21: return 42;
      case 10: *length = 4; return 42;
      case 11: *length = 8; return 42;
      default: return 255;
    }
  }
  const bool wide = vhctx()->conversionSettings != nullptr;
  const int32_t decimalMax = wide ? 256 : 31;
  int32_t low = 1;
  int32_t high = 0;
  switch (dataType) {
    case 0: high = 65535; break;
    case 1: case 3: case 5: case 7: high = decimalMax; break;
    case 18: high = 31; break;
    case 2: case 4: low = 2; high = wide ? 256 : 32; break;
    case 6: high = wide ? 256 : 16; break;
    case 8: case 9: high = 8; break;
    case 10:
      return *length == 4 || (*length <= vh_type10_max_length() && (*length == 8 || *length == 16))
                 ? 42
                 : 113;
    case 11: return *length == 8 ? 42 : 113;
    case 15: case 19: case 22: high = 65535; break;
    case 16: high = wide ? 256 : 65535; break;
    case 21: high = 255; break;
    default: return 113;
  }
  return *length >= low && *length <= high ? 42 : 113;
}

int32_t vh_edited_numeric_length(int32_t digits, int32_t decimals) {
  int32_t separators = digits > 0 ? (digits - 1) / 3 : 0;
  if (decimals == 0) return digits + separators + 1;
  return digits + decimals + separators + 1 + 1;
}
