/*
 * Answers length limits from fixed switches and tables, keeping no state of its own. The field
 * limits also depend on whether the current invocation has conversion settings, so they can differ
 * between invocations. Codes outside the handled sets mostly end in an internal error.
 */
#include "engine/api/vhmaxlen.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/conversions/vhopcls.h"

int32_t vh_max_field_length(int32_t dataType) {
  // The task's conversion settings are the invocation's extended limits.
  const bool extended = vhctx()->conversionSettings != nullptr;
  switch (dataType) {
    // Extended limits lower this one, from 65535 to 32767, while they raise the decimal types;
    // type 16 also drops, to 256.
    case 0: case 12: case 13: case 14: case 15: return extended ? 32767 : 65535;
    case 1: case 3: case 5: case 7: return extended ? 256 : 31;
    case 2: case 4: return extended ? 256 : 32;
    case 6: return extended ? 256 : 16;
    case 16: return extended ? 256 : 65535;
    default: vhinterr("VHGMAXLN", 1);
  }
}

int32_t vh_type10_max_length() { return vhctx()->conversionSettings != nullptr ? 16 : 4; }

int32_t vhmaxrl(const void*, int32_t mode, int32_t layoutClass, int32_t subFormat,
                int32_t recordFormat) {
  if (layoutClass == 2) {
    if (subFormat == 1) return recordFormat == 1 ? 32767 : 65526;
    if (subFormat == 2) return 32511;
    vhinterr("VHMAXRL", 1);
  }
  // Keeps the table index below within its 17 entries; layout class 2 never gets this far.
  if (recordFormat < 0 || recordFormat > 16) vhinterr("vhmaxrl", 2);
  if (mode == 1 && recordFormat == 1) return 32756;
  static const int32_t kByFormat[17] = {65535, 65535, 65535, 65535, 65535, 65535,
                                        65535, 65535, 65526, 32756, 65535, 32756,
                                        63488, 32756, 65535, 32756, 32756};
  return kByFormat[recordFormat];
}

int32_t vhpdlen(int32_t dataType, int32_t length) {
  switch (vhopcls(dataType)) {
    case 2:
      if (dataType == 6) return length;
      // One byte holds the separate sign, so 6 bytes carry 5 digits and pack into 5 / 2 + 1 = 3
      // bytes.
      if (dataType == 2 || dataType == 4) return (length - 1) / 2 + 1;
      return length / 2 + 1;
    case 4: {
      // Indexed by byte count: 2 bytes hold up to 5 digits, which pack into 3 bytes.
      static const int32_t kByBytes[5] = {0, 2, 3, 5, 6};
      // Binary fields of more than 4 bytes take the digits of their largest value, 8 bytes 20.
      if (length >= 0 && length <= 4) return kByBytes[length];
      // 3010 / 10000 approximates the decimal digits per bit. For 8 bytes, 64 bits give 19, plus 1
      // is 20 digits, packed into 11 bytes.
      if (length <= 8) return ((length * 8 * 3010 / 10000) + 1) / 2 + 1;
      vhinterr("VHPDLEN", 1);
    }
    default:
      vhinterr("VHPDLEN", 1);
  }
}

int32_t vh_tape_block_max(int32_t kind) { return kind == 1 ? 32760 : 2147483647; }
