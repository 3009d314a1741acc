// Constant fit, double-precision constants and the record-number rule; see vhckltos.h.
//
// Whether a constant fits a field is decided from the constant's digits, decimals and sign
// against the room the field's type and length give (the conversion of literals between engine
// types is not built yet; this answers what that conversion would).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/Generic/Utilities/CNumberText.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckltos.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhckref.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/conversions/vhopcls.h"

namespace {

constexpr int kMsgTooShort = 37;          // LFSL
constexpr int kMsgUnsupportedConstant = 563;  // IFLDT
constexpr int kMsgPrecision = 558;        // IPREC
constexpr int kMsgLiteralTooLarge = 1026; // ARITHLITOVERFL
constexpr int kLtosMsgRecordNumber = 967;     // RECNUMIV

// The value of 16 packed-decimal bytes (sign in the last nibble); false for a bad digit.
bool packedToDouble(const unsigned char* bytes, double* value) {
  double result = 0;
  for (int i = 0; i < 16; ++i) {
    const int high = bytes[i] >> 4;
    const int low = bytes[i] & 0x0F;
    if (high > 9) return false;
    result = result * 10 + high;
    if (i < 15) {
      if (low > 9) return false;
      result = result * 10 + low;
    } else if (low == 0x0D || low == 0x0B) {
      result = -result;
    }
  }
  *value = result;
  return true;
}

// Whether a whole number of the given digits (and sign) fits a field of the type and length.
bool digitsFit(int32_t type, int32_t length, int32_t integerDigits, int32_t decimals,
               bool negative, double magnitude) {
  switch (type) {
    case 0: case 19: case 21:
      return integerDigits + decimals + (negative ? 1 : 0) <= length;
    case 1:
      return !negative && integerDigits + std::max(decimals, 0) <= length;
    case 2: case 4:
      return integerDigits + std::max(decimals, 0) + 1 <= length;
    case 3: case 5: case 7: case 18:
      return integerDigits + std::max(decimals, 0) <= length;
    case 6:
      return integerDigits + std::max(decimals, 0) <= 2 * length - 1;
    case 8: case 13: case 14:
      if (length >= 8) return magnitude < 9.2e18;
      return magnitude <= std::ldexp(1.0, 8 * length - 1) - (negative ? 0 : 1);
    case 9:
      if (negative) return false;
      if (length >= 8) return magnitude < 1.8e19;
      return magnitude <= std::ldexp(1.0, 8 * length) - 1;
    case 16:
      return vh_edited_numeric_length(integerDigits, std::max(decimals, 0)) <= length;
    default:  // floating point, scientific notation, date and time
      return true;
  }
}

}  // namespace

int vh_constant_to_double(const ConstantAttributes* constant, double* value) {
  const double sign = constant->sign < 0 ? -1.0 : 1.0;
  switch (constant->constantKind) {
    case 8:
      *value = sign * static_cast<uint32_t>(constant->integer);
      return 1;
    case 11:
      *value = sign * constant->real;
      return std::isfinite(constant->real) ? 1 : 0;
    case 6: {
      double packed = 0;
      if (!packedToDouble(static_cast<const unsigned char*>(constant->pointer), &packed)) return 0;
      *value = sign * packed;
      return 1;
    }
    case 16: {
      // Constant texts have the period as decimal point (task numbers, written-out exponents
      // and folded values alike), read under no thread's locale.
      const std::string text(static_cast<const char*>(constant->pointer),
                             static_cast<size_t>(constant->textLength));
      char* end = nullptr;
      const double parsed = c_locale_strtod(text.c_str(), &end);
      if (end == text.c_str() || !std::isfinite(parsed)) return 0;
      *value = sign * parsed;
      return 1;
    }
    default:
      return 0;
  }
}

int vhckltos(const ConstantAttributes* constant, int32_t dataType, const void*, int32_t length) {
  const int kind = constant->constantKind;
  if (kind != 6 && kind != 8 && kind != 16) vhinterr("vhckltos", 1);
  const bool negative = constant->sign < 0;
  if (kind == 16 && dataType == 16) {
    const int32_t textLength = constant->textLength + (negative ? 1 : 0);
    return length > 0 && length < textLength ? kMsgTooShort : 42;
  }
  if (length <= 0) return 42;
  double value = 0;
  if (vh_constant_to_double(constant, &value) == 0) return kMsgTooShort;
  const int32_t decimals = constant->constantDecimals < 0 ? 0 : constant->constantDecimals;
  const int32_t digits = constant->constantDigits < 0 ? 1 : constant->constantDigits;
  const int32_t integerDigits = std::max(digits - decimals, 1);
  const bool fractional = kind == 16 && decimals > 0;
  // Types without room for a fraction take whole numbers only.
  const int typeClass = dataType == 12 ? 0 : vhopcls(dataType);
  const bool fractionRoom = typeClass == kClassFloat || typeClass == kClassEdited ||
                            typeClass == kClassScientific || typeClass == kClassDecimal;
  if (digitsFit(dataType, length, integerDigits, fractionRoom ? decimals : 0, negative,
                std::fabs(value))) {
    return 42;
  }
  if (fractional && typeClass != kClassFloat && typeClass != kClassScientific) {
    return kMsgUnsupportedConstant;
  }
  return kMsgTooShort;
}

int vh_check_constant_fit(const ConstantAttributes* constant, const TextPosition* location,
                          int32_t dataType, const void* format, int32_t length, int32_t digits,
                          int32_t decimals) {
  const int converted = vhckltos(constant, dataType, format, length);
  if (converted != 42) {
    vhck_report(converted, 32, location);
    return 1;
  }
  if (constant->constantDecimals > 0 && dataType != 12) {
    const int typeClass = vhopcls(dataType);
    if (typeClass != kClassFloat && typeClass != kClassEdited && typeClass != kClassScientific) {
      vhck_report(kMsgUnsupportedConstant, 32, location);
      return 1;
    }
  }
  if (constant->constantDigits >= 0 && digits >= 0) {
    const int32_t constantDecimals = constant->constantDecimals < 0 ? 0 : constant->constantDecimals;
    if (digits < constant->constantDigits || decimals < constantDecimals) {
      vhck_report(kMsgPrecision, 32, location);
      return 1;
    }
  }
  return 0;
}

void vh_check_constant_double(ValueAttributes* attributes, const TextPosition* location) {
  if (attributes->constant.constantKind == 12 || attributes->isConstant != 1) return;
  if (attributes->constant.constantKind == 15) return;
  double value = 0;
  if (vh_constant_to_double(&attributes->constant, &value) == 0) {
    vhck_report(kMsgLiteralTooLarge, 32, location);
    attributes->valid = 0;
  }
}

void vh_reject_record_number(ValueAttributes* attributes, const TextPosition* location) {
  if (attributes->valid == 1 && (attributes->usage & kUsageRecordNumber) != 0) {
    vhck_report(kLtosMsgRecordNumber, 32, location);
    attributes->usage &= ~kUsageRecordNumber;
  }
}
