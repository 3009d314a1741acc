// Byte images of task constants; see vhctvini.h.
#include "engine/conversions/vhctvini.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhcrval.h"
#include "engine/definitions/vhdefsml.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/tasks/vhvalset.h"

namespace {

void* copyOf(const void* bytes, int64_t length) {
  void* copy = vhgtmef(length > 0 ? length : 1);
  if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
  return copy;
}

// A number text of the task (sign, digits, the period as decimal point) as an edited numeric
// image: the period becomes the locale's decimal point, as edited numerics are read and written
// in the locale's form.
void localEditedNumeric(const char* text, int32_t length, void** outBytes, int32_t* outLength) {
  int32_t pointLength = 1;
  const char* point = vhlocale_decimal_point(&pointLength);
  const char* period = static_cast<const char*>(std::memchr(text, '.', length));
  if (period == nullptr || (pointLength == 1 && point[0] == '.')) {
    *outBytes = copyOf(text, length);
    *outLength = length;
    return;
  }
  const auto before = static_cast<int32_t>(period - text);
  const int32_t imageLength = length - 1 + pointLength;
  auto* image = static_cast<char*>(vhgtmef(imageLength));
  std::memcpy(image, text, before);
  std::memcpy(image + before, point, pointLength);
  std::memcpy(image + before + pointLength, period + 1, length - before - 1);
  *outBytes = image;
  *outLength = imageLength;
}

// The fraction digits of an edited number in the locale's form: the digits after its decimal
// point, 0 without one.
int32_t fractionDigitsOf(const char* text, int32_t length) {
  int32_t pointLength = 1;
  const char* point = vhlocale_decimal_point(&pointLength);
  for (int32_t i = 0; i + pointLength <= length; ++i) {
    if (std::memcmp(text + i, point, static_cast<size_t>(pointLength)) != 0) continue;
    int32_t digits = 0;
    for (int32_t k = i + pointLength; k < length && text[k] >= '0' && text[k] <= '9'; ++k) {
      ++digits;
    }
    return digits;
  }
  return 0;
}

}  // namespace

void vhctvini(const ConditionOperand* constant, void** outBytes, int32_t* outLength,
              int32_t* outType, int32_t* outBitFlag) {
  *outBitFlag = 0;
  switch (constant->constantKind) {
    case 1: {  // text, repeated
      const auto* text = reinterpret_cast<const char*>(constant->valueWords[0]);
      const auto length = static_cast<int64_t>(constant->valueWords[1]);
      const int64_t count = constant->repeatCount > 1 ? constant->repeatCount : 1;
      auto* image = static_cast<char*>(vhgtmef(length * count > 0 ? length * count : 1));
      for (int64_t i = 0; i < count && length > 0; ++i) std::memcpy(image + i * length, text, length);
      *outBytes = image;
      *outLength = static_cast<int32_t>(length * count);
      *outType = 0;
      return;
    }
    case 3: {  // 4-byte integer
      const auto value = static_cast<int32_t>(static_cast<int64_t>(constant->valueWords[0]));
      *outBytes = copyOf(&value, 4);
      *outLength = 4;
      *outType = 8;
      return;
    }
    case 5: {  // number text, in the task text's form: written as edited numeric
      const auto length = static_cast<int32_t>(constant->valueWords[0]);
      const auto* text = reinterpret_cast<const char*>(constant->valueWords[1]);
      if (std::memchr(text, 'E', length) != nullptr || std::memchr(text, 'e', length) != nullptr) {
        // An exponent: the value written out in full first.
        int32_t plainLength = 0;
        if (vh_expand_exponent_text(text, length, nullptr, &plainLength, 1) == 0)
          vhinterr("VHCTVINI", 2);
        auto* plain = static_cast<char*>(vhgtmef(plainLength + 1));
        vh_expand_exponent_text(text, length, plain, &plainLength, 0);
        localEditedNumeric(plain, plainLength, outBytes, outLength);
        vhfrmef(reinterpret_cast<void**>(&plain));
      } else {
        localEditedNumeric(text, length, outBytes, outLength);
      }
      *outType = 16;
      return;
    }
    case 6: {  // binary value of an engine type; a folded edited numeric is in the task's form
      *outType = static_cast<int32_t>(constant->valueWords[0]);
      const auto length = static_cast<int32_t>(constant->valueWords[1]);
      const auto* bytes = reinterpret_cast<const char*>(constant->valueWords[2]);
      if (*outType == 16) {
        localEditedNumeric(bytes, length, outBytes, outLength);
      } else {
        *outLength = length;
        *outBytes = copyOf(bytes, length);
      }
      return;
    }
    case 7: {  // today's date: eight zero bytes
      *outBytes = vhgtmef(8);
      std::memset(*outBytes, 0, 8);
      *outLength = 8;
      *outType = 9;
      return;
    }
    case 2: {  // bit string, repeated: bit length x count bits, rounded up to bytes
      const auto* text = reinterpret_cast<const char*>(constant->valueWords[0]);
      const auto bitLength = static_cast<int32_t>(constant->valueWords[1]);
      const int32_t count = constant->repeatCount > 1 ? constant->repeatCount : 1;
      const int32_t bits = bitLength * count;
      const int32_t bytes = (bits + 7) / 8;
      auto* image = static_cast<unsigned char*>(vhgtmef(bytes > 0 ? bytes : 1));
      std::memset(image, 0, static_cast<size_t>(bytes > 0 ? bytes : 1));
      for (int32_t i = 0; i < bits; ++i) {
        if (text[i % bitLength] == '1') image[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
      }
      *outBytes = image;
      *outLength = bits;
      *outType = 19;
      *outBitFlag = 1;
      return;
    }
    case 4:  // large integer: its 16 packed bytes
      *outBytes = copyOf(reinterpret_cast<const void*>(constant->valueWords[0]), 16);
      *outLength = 16;
      *outType = 6;
      return;
    default:
      vhinterr("VHCTVINI", 1);
  }
}

FieldProcessingInfo* vh_make_constant_value(const ConditionOperand* constant) {
  void* bytes = nullptr;
  int32_t length = 0;
  int32_t type = 0;
  int32_t bitFlag = 0;
  vhctvini(constant, &bytes, &length, &type, &bitFlag);
  ProcessingDescriptor* value = vh_new_value_descriptor(bytes, bitFlag, length);
  value->dataType = type;
  // A number carries its scale into the arithmetic it takes part in: the fraction digits of an
  // edited number as written, none known of a floating-point value; integers have scale 0.
  if (type == 16) {
    value->slot[kConstSlotScale].word = fractionDigitsOf(static_cast<const char*>(bytes), length);
  } else if (vhkind_is_10_or_11(type) != 0) {
    value->slot[kConstSlotScale].word = -1;
  }
  // A character text brought to a longer length is filled with blanks, as fields are.
  if (type == 0) value->padByte = ' ';
  return vh_new_field_processing_info(static_cast<uint32_t>(type), static_cast<uint32_t>(length),
                                      0, 0, nullptr, value, nullptr, nullptr, nullptr, nullptr);
}

void vhctvini_constant_image(const ValueSpec* value, void** outBytes, int32_t* outLength,
                             int32_t* outType, int32_t* outBitFlag) {
  if (value == nullptr) vhinterr("VHCTVINI", 3);
  constexpr int32_t kArithmetic = 2;
  constexpr int32_t kUnary = 1;
  constexpr int32_t kNegation = 5;
  if (value->valueKind == kArithmetic) {
    // A signed constant ("-5", "+5") is a unary node over the constant: its image is the
    // constant's, negated for a minus.
    const auto* node = static_cast<const ArithmeticNode*>(value->node);
    if (node == nullptr || node->nodeArity != kUnary) vhinterr("VHCTVINI", 4);
    vhctvini_constant_image(node->left, outBytes, outLength, outType, outBitFlag);
    if (node->op != kNegation) return;
    void* negated = nullptr;
    void* settings = nullptr;
    int32_t type = 0;
    int32_t length = 0;
    // The checks let only numbers be signed, and every number image can be negated.
    if (vh_negate_constant(*outBytes, *outType, nullptr, *outLength, &negated, &type, &settings,
                           &length) == 0) {
      vhinterr("VHCTVINI", 5);
    }
    *outBytes = negated;
    *outType = type;
    *outLength = length;
    return;
  }
  // The checks let only constants and signed numbers through: a string in an encoding of its own
  // (U'', L'', X"") is a constant whose image carries that encoding.
  if (value->valueKind != 1) vhinterr("VHCTVINI", 6);
  vhctvini(static_cast<const ConditionOperand*>(value->node), outBytes, outLength, outType,
           outBitFlag);
}
