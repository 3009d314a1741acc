// The engine's data-type codes, their display names, the target length a value needs and the
// zero fill after a failed conversion.
//
// Every field, key part, literal and computed value carries a code 0-22, a length and a pointer
// to type attributes (null for most codes; the date-mask element list for datetime; a field
// encoding descriptor for character and the Unicode-capable codes; the large-object descriptor).
#pragma once

#include <cstdint>

struct ConversionStatus;

enum EngineDataType : int32_t {
  kTypeCharacter = 0,
  kTypeUnsignedDecimal = 1,
  kTypeLeadingSeparate = 2,
  kTypeLeadingEmbedded = 3,        // sign form 1 in the first byte
  kTypeTrailingSeparate = 4,
  kTypeTrailingEmbedded = 5,       // sign form 1 in the last byte
  kTypePacked = 6,
  kTypeTrailingEmbedded2 = 7,      // sign form 2 in the last byte
  kTypeSignedInteger = 8,
  kTypeUnsignedInteger = 9,
  kTypeFloat = 10,                 // native single precision (4 bytes)
  kTypeDouble = 11,                // native double precision (8 bytes)
  kTypeUndefined = 12,
  kTypePositiveLiteral = 13,
  kTypeNegativeLiteral = 14,
  kTypeDatetime = 15,
  kTypeEditedNumeric = 16,
  kTypeAlternateFloat = 17,
  kTypeLeadingEmbedded2 = 18,      // sign form 2 in the first byte
  kTypeBit = 19,
  kTypeNull = 20,
  kTypeLargeObject = 21,
  kTypeScientific = 22,
};

constexpr int32_t kEngineTypeCount = 23;

// 1 for the native floating-point codes (10 single, 11 double precision), else 0.
inline int vhkind_is_10_or_11(int32_t kind) {
  return kind == EngineDataType::kTypeFloat || kind == EngineDataType::kTypeDouble ? 1 : 0;
}

// Indexes of the display variants in the names table (never codes).
constexpr int32_t kTypeNameUnsignedPacked = 23;        // code 6 marked unsigned
constexpr int32_t kTypeNameLeadingAltzoned = 24;       // code 3 in alternate zoned mode
constexpr int32_t kTypeNameTrailingAltzoned = 25;      // code 5 in alternate zoned mode
constexpr int32_t kEngineTypeNameCount = 26;

// The display names: entries 0-22 name the codes, 23-25 are the display variants.
extern const char* const kEngineTypeNames[kEngineTypeNameCount];

// The length a field of targetCode needs to hold a value of sourceCode and sourceLength scaled
// by scale decimal places. A negative scale for a target other than 10, 11, 16, 17, 22 is
// internal error "VHSCLLEN" 1; a target of 0, 12-15 or above 18 is "VHSCLLEN" 3.
int32_t vhscllen(int32_t sourceCode, int32_t sourceLength, int32_t scale, int32_t targetCode);

// Writes the zero of targetCode into the target after a source could not be interpreted: a
// 4-byte unsigned 0 converted for floating-point targets, the unsigned decimal "0" for the others,
// with the routine that vhcvfix chooses and the caller's status. Returns that routine's code. No
// routine for the pair is internal error "vhdterrh" 1.
int vhdterrh(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
             int32_t targetCode, ConversionStatus* status);
