// Operand values of comparisons; see vhopval.h.
#include "engine/conversions/vhopval.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhcrval.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhfldatt.h"
#include "engine/definitions/vhgetcvd.h"

// Brings the two operands of a comparison to one common form and prepares constants. For a pair,
// both operands are first resolved to learn their types and lengths, vhcmdtln picks the common
// type, character set and lengths, and each operand then gets a descriptor that yields it in that
// form, with a flag telling whether the result may differ from the plain value. Separately,
// figurative constants are expanded to a given length, and literal records are checked and reset.
ProcessingDescriptor* vh_make_operand_value(ProcessingContext* context, ValueSpec* operand,
                                            int32_t code, const void* attributes,
                                            int32_t length, uint32_t flags, int32_t* changed,
                                            int32_t* operandFlag, int32_t* outLength) {
  FieldProcessingInfo* value = create_value_for_operand(context, operand, nullptr);
  if (value == nullptr) reportInternalError("vh_make_operand_value", 1);
  *operandFlag = value->fixedLength;
  *outLength = length > 0 ? length : static_cast<int32_t>(value->length);
  const auto valueType = static_cast<int32_t>(value->dataType);
  const auto valueLength = static_cast<int32_t>(value->length);
  ProcessingDescriptor* node = value->valueDescriptor;
  if (vhdtclas(valueType) == kTypeClassCharacter) {
    // A character value stays unconverted only for code 0, and only if both encodings are the same
    // object or test as equal; a null on just one side forces a conversion.
    const bool sameEncoding =
        code == 0 && (value->encoding == attributes ||
                      (value->encoding != nullptr && attributes != nullptr &&
                       unicode_fields_same_encoding(0, value->encoding, 0, attributes) != 0));
    if (!sameEncoding) {
      node = vh_get_conversion_descriptor(node, valueType, value->encoding, valueLength, code,
                                          const_cast<void*>(attributes), *outLength, -1, -1,
                                          kConvertFixedLength | kConvertPadSource);
    }
    *changed = value->mayBeShort != 0 || valueLength != *outLength ? 1 : 0;
    return node;
  }
  // A null value brought to a datetime has no source bytes to describe, so encoding and length go
  // in as null and 0.
  if (valueType == 20 && code == 15) {
    *changed = 1;
    return vh_get_conversion_descriptor(node, 20, nullptr, 0, 15, const_cast<void*>(attributes),
                                        *outLength, -1, -1, kConvertFixedLength);
  }
  ProcessingDescriptor* converted =
      vh_get_conversion_descriptor(node, valueType, value->encoding, valueLength, code,
                                   const_cast<void*>(attributes), *outLength, -1, -1,
                                   kConvertFixedLength);
  // A datetime target without attributes is reported as changed even when the descriptor is the
  // same.
  if (code == 15 && attributes == nullptr && flags == 0) {
    *changed = 1;
  } else {
    *changed = value->mayBeShort != 0 || converted != node ? 1 : 0;
  }
  return converted;
}

void vh_make_comparison_pair(ProcessingContext* context, ConditionNode* condition,
                             ComparisonPair* out) {
  auto* leftSpec = static_cast<ValueSpec*>(condition->left);
  ValueSpec* rightSpec = condition->rightValue;
  if (leftSpec == nullptr || rightSpec == nullptr) reportInternalError("vh_make_comparison_pair", 1);
  // These values serve only to choose the form; vh_make_operand_value resolves each operand again.
  FieldProcessingInfo* left = create_value_for_operand(context, leftSpec, nullptr);
  FieldProcessingInfo* right = create_value_for_operand(context, rightSpec, nullptr);
  ComparisonForm form{};
  vhcmdtln(static_cast<int32_t>(left->dataType), left->encoding,
           static_cast<int32_t>(left->length), -1, 0, static_cast<int32_t>(right->dataType),
           right->encoding, static_cast<int32_t>(right->length), -1, 0, 1, 0, &form);
  int32_t leftFlag = 0;
  int32_t rightFlag = 0;
  int32_t leftLength = 0;
  int32_t rightLength = 0;
  out->type = form.type;
  out->left = vh_make_operand_value(context, leftSpec, form.type, form.characterSet,
                                    form.firstLength, 0, &out->leftChanged, &leftFlag,
                                    &leftLength);
  out->right = vh_make_operand_value(context, rightSpec, form.type, form.characterSet,
                                     form.secondLength, 0, &out->rightChanged, &rightFlag,
                                     &rightLength);
  // Operand lengths of 4 and 10 give the pair length 10.
  out->length = leftLength > rightLength ? leftLength : rightLength;
}

void vhexpfig(FigurativeConstant* constant, int32_t length) {
  constant->expanded = 1;
  if (constant->kind == 6) {
    // At least one byte is requested, even for length 0.
    const int32_t n = length > 0 ? length : 1;
    auto* bytes = static_cast<unsigned char*>(vhgtmps(n));
    for (int32_t i = 0; i < length; ++i) {
      // "AB" over length 5 gives "ABABA"; the length test also keeps the modulo from dividing by
      // zero.
      bytes[i] = constant->length > 0 ? constant->bytes[i % constant->length] : ' ';
    }
    constant->bytes = bytes;
    constant->length = length;
    return;
  }
  static const unsigned char kBytes[6] = {'0', ' ', 0xFF, 0x00, '"', 0x00};
  // Also catches a second expansion of the one-byte kinds, whose kind is 9 after the first.
  if (constant->kind < 0 || constant->kind > 6) vhinterr("VHEXPFIG", 1);
  constant->bytes = &kBytes[constant->kind];
  constant->length = 1;
  constant->repeatCount = length;
  // Must follow the lookup above, which still needs the old kind. Kind 1 with length 10 becomes
  // one blank with repeatCount 10.
  constant->kind = 9;
}

void vhLiteralConversion(LiteralConversionRecord* record) {
  if (record == nullptr || record->kind != 3) reportInternalError("vhLiteralConversion", 1);
  record->converted = 0;
}
