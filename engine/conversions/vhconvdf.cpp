// Permission of conversions between engine data types; see vhconvdf.h.
//
// A pair is allowed when the permission table says so and, for datetime values, the masks fit
// together. A permitted pair must also have a conversion: a pair whose routine choice gives no
// routine is refused with 292 rather than handed to a caller that would call a null routine.
// The pairs that are carried out without a routine stay allowed: a null target, large objects
// (references), character to character, native floating point to the same form (copies) and
// datetime to datetime (date-mask conversion descriptors).
#include "engine/conversions/vhconvdf.h"

#include "common/ValueHandling/vhgdtpc.h"
#include "engine/api/vherrframe.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhdtpair.h"

namespace {

// [source code][target code], one row a text of 23 flags.
const char* const kPermission[kEngineTypeCount] = {
    "10000000000000000000100",  // 0
    "01111111111100001010101",  // 1
    "01111111111100001010101",  // 2
    "01111111111100001010101",  // 3
    "01111111111100001010101",  // 4
    "01111111111100001010101",  // 5
    "01111111111100001010101",  // 6
    "01111111111100001010101",  // 7
    "01111111111100001110101",  // 8
    "01111111111100001110101",  // 9
    "01111111111100001110101",  // 10
    "01111111111100001110101",  // 11
    "00000000000000000000000",  // 12
    "01111111111101101110101",  // 13
    "00111111101100101110101",  // 14
    "01111111111101111110101",  // 15
    "01111111111100001010101",  // 16
    "00000000001100000100000",  // 17
    "01111111111100001010101",  // 18
    "00000000000000000001100",  // 19
    "11111111111101111011111",  // 20
    "00000000000000000000110",  // 21
    "01111111111100001010101",  // 22
};

// A length that has a conversion class, for the routine probe.
int32_t probeLength(int32_t code, int32_t length) {
  if (code == kTypeFloat && !(length <= 4 || length == 8 || length == 16)) return 4;
  if (code == kTypeAlternateFloat && length != 4 && length != 8) return 4;
  return length;
}

bool hasClass(int32_t code) { return code <= 11 || code == 17 || code == 18; }

// Whether the conversion is carried out, by a routine or without one.
bool conversionExists(int32_t sourceCode, int32_t sourceLength, int32_t targetCode,
                      int32_t targetLength) {
  if (targetCode == kTypeNull) return true;
  if (sourceCode == kTypeLargeObject || targetCode == kTypeLargeObject) return true;
  if (sourceCode == targetCode &&
      (sourceCode == kTypeCharacter || sourceCode == kTypeDatetime ||
       ((sourceCode == kTypeFloat || sourceCode == kTypeDouble) && sourceLength == targetLength))) {
    return true;
  }
  // An integer literal is converted from its 4-byte signed integer image.
  if (sourceCode == kTypePositiveLiteral || sourceCode == kTypeNegativeLiteral) {
    sourceCode = kTypeSignedInteger;
    sourceLength = 4;
  }
  bool specialRow = sourceCode == kTypeDatetime || sourceCode == kTypeNull ||
                    sourceCode == kTypeEditedNumeric || targetCode == kTypeEditedNumeric ||
                    sourceCode == kTypeBit || targetCode == kTypeBit ||
                    sourceCode == kTypeScientific || targetCode == kTypeScientific;
  if (!specialRow && !(hasClass(sourceCode) && hasClass(targetCode))) return false;
  return vhcvfix(sourceCode, probeLength(sourceCode, sourceLength), targetCode,
                 probeLength(targetCode, targetLength)) != nullptr;
}

}  // namespace

int vh_conversion_table_allows(int32_t sourceCode, int32_t targetCode) {
  if (sourceCode < 0 || sourceCode >= kEngineTypeCount || targetCode < 0 ||
      targetCode >= kEngineTypeCount) {
    return 0;
  }
  return kPermission[sourceCode][targetCode] == '1' ? 1 : 0;
}

int vhconvdf(int32_t sourceCode, const void* sourceAttributes, int32_t sourceLength,
             int32_t targetCode, const void* targetAttributes, int32_t targetLength,
             int32_t* message) {
  *message = 0;
  int allowed = 0;
  if (vh_datetime_conversion_ok(sourceCode, sourceAttributes, targetCode, targetAttributes) != 0) {
    allowed = vh_conversion_table_allows(sourceCode, targetCode);
  }
  if (allowed == 0 || !conversionExists(sourceCode, sourceLength, targetCode, targetLength)) {
    *message = kMsgUnsupportedConversion;
    return 0;
  }
  if (sourceCode == kTypeDatetime && targetCode == kTypeDatetime) {
    if (sourceAttributes == nullptr || targetAttributes == nullptr) vhinterr("vhconvdf", 148);
    const DateMaskElement* sourceMask = vh_datetime_format_elements(sourceAttributes);
    const DateMaskElement* targetMask = vh_datetime_format_elements(targetAttributes);
    if (sourceMask == nullptr || targetMask == nullptr) vhinterr("vhconvdf", 148);
    int32_t sourceParts = vhgdtpc(sourceMask);
    int32_t targetParts = vhgdtpc(targetMask);
    if ((targetParts & ~sourceParts) != 0) {
      *message = kMsgUnsupportedConversion;
      return 0;
    }
  }
  if (sourceCode == kTypeLargeObject && targetCode == kTypeLargeObject && targetLength != 0 &&
      targetLength < sourceLength) {
    *message = kMsgTargetTooShort;
    return 0;
  }
  return allowed;
}
