// Conditional values; see vhcndval.h.
#include "engine/definitions/vhcndval.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhcndin.h"
#include "engine/conversions/vhcombf.h"
#include "engine/definitions/vhcrval.h"
#include "engine/definitions/vhgetcvd.h"

namespace {

constexpr int32_t kValueChoice = 3;
constexpr int32_t kCharacter = 0;

// The information of one branch: a nested choice is a decision tree of its own.
FieldProcessingInfo* branchOf(ProcessingContext* context, ValueSpec* value) {
  if (value == nullptr) reportInternalError(__FILE__, __LINE__);
  if (value->valueKind == kValueChoice) {
    return vh_new_conditional_value(context, static_cast<ConditionalValue*>(value->node));
  }
  return create_value_for_operand(context, value, nullptr);
}

ValueAttributes attributesOf(const FieldProcessingInfo* info) {
  ValueAttributes a{};
  a.valid = 1;
  a.dataType = info->dataType;
  a.format = info->encoding;
  a.length = static_cast<int32_t>(info->length);
  a.digits = -1;
  a.decimals = -1;
  return a;
}

// The branch's value in the choice's type and length, so that whichever branch a record takes,
// the value reads the same way and no reader takes more bytes than the branch has.
ProcessingDescriptor* inResultForm(const FieldProcessingInfo* branch,
                                   const CombinedAttributes& result) {
  const bool sameType = static_cast<int32_t>(branch->dataType) == result.dataType;
  // Texts of other lengths are filled by whoever takes them, as fields of varying length are.
  if (sameType && (static_cast<int32_t>(branch->length) == result.length ||
                   result.dataType == kCharacter)) {
    return branch->valueDescriptor;
  }
  return vh_get_conversion_descriptor(
      branch->valueDescriptor, static_cast<int32_t>(branch->dataType), branch->encoding,
      static_cast<int32_t>(branch->length), result.dataType, sameType ? branch->encoding : nullptr,
      result.length, result.integerDigits, result.fractionDigits, kConvertFixedLength);
}

}  // namespace

FieldProcessingInfo* vh_new_conditional_value(ProcessingContext* context,
                                              ConditionalValue* choice) {
  // The checks before the run resolved the condition and found the two values combinable.
  if (choice == nullptr || choice->conditionState != 1 || choice->condition == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  auto* named = static_cast<NamedCondition*>(choice->condition);
  FieldProcessingInfo* whenTrue = branchOf(context, choice->whenTrue);
  FieldProcessingInfo* whenFalse = branchOf(context, choice->whenFalse);

  const ValueAttributes first = attributesOf(whenTrue);
  const ValueAttributes second = attributesOf(whenFalse);
  CombinedAttributes result{};
  result.dataType = 12;  // none yet: the combination chooses it
  if (vhcombf(&first, &second, &result, 1, nullptr) != 42) {
    reportInternalError(__FILE__, __LINE__);
  }
  if (result.length <= 0) {
    result.length = static_cast<int32_t>(whenTrue->length > whenFalse->length ? whenTrue->length
                                                                               : whenFalse->length);
  }

  ProcessingDescriptor* node = vh_new_processing_descriptor(kDescConditional);
  node->slot[0].pointer = vhcnini(context, choice, named->condition)->tree;
  node->slot[1].descriptor = inResultForm(whenTrue, result);
  node->slot[2].descriptor = inResultForm(whenFalse, result);
  node->dataType = result.dataType;
  node->length = result.length;
  // A shorter choice is filled as its values are.
  node->padByte = node->slot[1].descriptor->padByte;
  node->padText = node->slot[1].descriptor->padText;

  const bool sameType = whenTrue->dataType == whenFalse->dataType;
  FieldEncodingDescriptor* encoding = sameType ? whenTrue->encoding : nullptr;
  // Texts of two lengths make a value of varying length; other values were brought to one.
  const int32_t varying = whenTrue->varyingLength != 0 || whenFalse->varyingLength != 0 ||
                                  (result.dataType == kCharacter &&
                                   whenTrue->length != whenFalse->length)
                              ? 1
                              : 0;
  const int32_t mayBeShort = whenTrue->mayBeShort != 0 || whenFalse->mayBeShort != 0 ? 1 : 0;
  FieldProcessingInfo* info = vh_new_field_processing_info(
      static_cast<uint32_t>(result.dataType), static_cast<uint32_t>(result.length), varying,
      mayBeShort, nullptr, node, nullptr, encoding, nullptr, nullptr);
  info->fixedLength = varying == 0 && whenTrue->fixedLength != 0 && whenFalse->fixedLength != 0;
  return info;
}
