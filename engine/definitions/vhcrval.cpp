// Values of expressions at run set-up; see vhcrval.h.
#include "engine/definitions/vhcrval.h"

#include <cstdint>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhcraeid.h"
#include "engine/conversions/vhctvini.h"
#include "engine/definitions/vhflini.h"
#include "engine/definitions/vhfldesc.h"
#include "engine/fields/SourceFields.h"
#include "engine/functions/VHFunctionNode.h"
#include "engine/tasks/vhvalset.h"

namespace {

constexpr int32_t kUnary = 1;
constexpr int32_t kBinary = 0;
constexpr int32_t kNegation = 5;
constexpr int32_t kMultiply = 2;
constexpr int32_t kValueFieldKind = 3;  // a field's kind: a value field
constexpr int32_t kLayoutFieldKind = 2;  // a field's kind: a field of a record layout
constexpr int32_t kJoinTask = 4;         // the task type of a join
constexpr int kMsgAmbiguousReference = 464;  // IQNAM

constexpr int kValueSlot[] = {0};

ProcessingDescriptor* cloneIndicator(ProcessingDescriptor* descriptor) {
  return vh_clone_descriptor_with_buffers(descriptor, kValueSlot, 1);
}

void deleteIndicator(ProcessingDescriptor* descriptor) {
  vh_delete_descriptor_with_buffers(descriptor, kValueSlot, 1);
}

int32_t targetCountOfCurrentTask() {
  const TaskDefinition* task = vhctx()->firstTask;
  int32_t count = 0;
  if (task != nullptr) {
    for (const OutputEntry* output = task->outputList.head; output != nullptr;
         output = output->next) {
      ++count;
    }
  }
  return count;
}

FieldProcessingInfo* newInfo(uint32_t type, uint32_t length, ProcessingDescriptor* descriptor) {
  descriptor->dataType = static_cast<int32_t>(type);
  return vh_new_field_processing_info(type, length, 0, 0, nullptr, descriptor, nullptr, nullptr,
                                      nullptr, nullptr);
}

// The information of an operand inside an expression: one the builders here cannot make (a
// choice) is reported rather than left empty.
FieldProcessingInfo* operandValue(ProcessingContext* context, ValueSpec* value) {
  if (value == nullptr) reportInternalError(__FILE__, __LINE__);
  FieldProcessingInfo* info = create_value_for_operand(context, value, nullptr);
  if (info == nullptr) vh_raise_not_built("not built: an operand kind without a run-time value");
  return info;
}

// The double -1.0 as a constant value.
FieldProcessingInfo* minusOne() {
  const double value = -1.0;
  void* bytes = vhgtmef(8);
  std::memcpy(bytes, &value, 8);
  return newInfo(11, 8, vh_new_value_descriptor(bytes, 0, 8));
}

// A field named with its side, in a joined record's context: the side's own value read within
// the side's part of the joined record.
FieldProcessingInfo* joinSideField(ProcessingContext* context, const ValueNode* reference) {
  auto* field = static_cast<FieldDefinition*>(reference->target);
  int32_t side = reference->joinSide;
  if (side == 0 && field != nullptr && field->kind == 5) side = field->check.boundSide;
  if (side == 0 && field != nullptr && field->kind == kValueFieldKind) {
    // A value computed from the joined record: the sides' fields it names are read through
    // this context.
    int32_t previousMaximum = 0;
    return vh_field_descriptor_get_or_add(context, field, &previousMaximum);
  }
  if (side == 0 && field != nullptr && field->kind == kLayoutFieldKind) {
    // Named without its side where the check left none (a derived field checked first under a
    // side keeps that verdict): the side whose sources alone hold the name, else 464, which
    // ends the run here.
    TaskDefinition* task = vhctx()->firstTask;
    if (task != nullptr && task->taskType == kJoinTask) {
      side = vhsourcefields_join_side_of(task, field);
      if (side == 0) {
        vhperr_raise(kMsgAmbiguousReference, 1024, 1, kInsertText, field->name.data,
                     field->name.length);
      }
    }
  }
  // The checks leave no other field in a joined record's values: layout fields take a side
  // or end the run (464), values are read above, aggregates and controls are refused.
  if (side != 1 && side != 2) vhinterr("vhcrval", 1);
  int32_t previousMaximum = 0;
  const FieldProcessingInfo* own =
      vh_field_descriptor_get_or_add(context->joinSides[side - 1], field, &previousMaximum);
  auto* info = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
  *info = *own;
  info->next = nullptr;
  info->mayBeShort = 1;  // a joined record without the side holds none of its values
  ProcessingDescriptor* wrapper = vh_new_processing_descriptor(kDescJoinSide);
  wrapper->slot[0].descriptor = own->valueDescriptor;
  wrapper->slot[1].word = side;
  wrapper->slot[2].pointer = const_cast<DelimitedScanInfo*>(context->joinSideScans[side - 1]);
  wrapper->slot[3].word = context->joinSideFirstInput[side - 1];
  wrapper->slot[4].pointer =
      const_cast<const DelimitedScanInfo**>(context->joinSideInputScans[side - 1]);
  wrapper->slot[5].word = context->joinedLeftSlots;
  if (own->valueDescriptor != nullptr) {
    wrapper->dataType = own->valueDescriptor->dataType;
    wrapper->length = own->valueDescriptor->length;
    wrapper->padByte = own->valueDescriptor->padByte;
    wrapper->formatSettings = own->valueDescriptor->formatSettings;
    wrapper->padText = own->valueDescriptor->padText;
  }
  info->valueDescriptor = wrapper;
  return info;
}

// The sides a joined record holds (1 left only, 2 right only, 3 both): its 2-byte binary
// integer at byte 4.
FieldProcessingInfo* joinedSides() {
  ProcessingDescriptor* value = vh_new_field_descriptor(4, 0, 2, 1, 0, 8, nullptr, 0);
  return vh_new_field_processing_info(8, 2, 0, 0, nullptr, value, nullptr, nullptr, nullptr,
                                      nullptr);
}

bool isEditedBlank(unsigned char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

}  // namespace

FieldProcessingInfo* create_value_for_operand(ProcessingContext* context, ValueSpec* value,
                                              FieldProcessingInfo* defaultInfo) {
  switch (value->valueKind) {
    case 0: {
      auto* reference = static_cast<ValueNode*>(value->node);
      if (context->joinSides[0] != nullptr) return joinSideField(context, reference);
      int32_t previousMaximum = 0;
      return vh_field_descriptor_get_or_add(context, static_cast<FieldDefinition*>(reference->target),
                                            &previousMaximum);
    }
    case 1:
      return vh_make_constant_value(static_cast<ConditionOperand*>(value->node));
    case 2:
      return vhaeini(context, static_cast<ArithmeticNode*>(value->node));
    case 4:
      return newInfo(9, 4, vh_new_word_descriptor());
    case 5:
      return newInfo(9, 8, vh_new_record_number_descriptor(targetCountOfCurrentTask()));
    case 6:  // the sides a joined record holds
      // Refused before the run outside a join (1439) and on a join's sides (1491).
      if (context->joinSides[0] == nullptr) vhinterr("vhcrval", 2);
      return joinedSides();
    case 9:
      return vhfunction_build_operand(context, value);
    case 7:
      return newInfo(8, 2, vh_new_indicator_descriptor());
    case 8: {
      FieldProcessingInfo* info = newInfo(20, 0, vh_new_processing_descriptor(kDescNull));
      info->fixedLength = 0;
      return info;
    }
    default:
      return defaultInfo;
  }
}

FieldProcessingInfo* vhaeini(ProcessingContext* context, ArithmeticNode* node) {
  if (node->nodeArity == kBinary) {
    FieldProcessingInfo* left = operandValue(context, node->left);
    FieldProcessingInfo* right = operandValue(context, node->right);
    return vhcraeid(context, node->op, left, right, context->arithmeticFlag);
  }
  if (node->nodeArity != kUnary) vhinterr("vhaeini", 1);
  FieldProcessingInfo* operand = operandValue(context, node->left);
  if (node->op != kNegation) return operand;
  if (node->left->valueKind == 1) {
    if (FieldProcessingInfo* negated = vh_negate_constant_value(operand)) return negated;
  }
  return vhcraeid(context, kMultiply, operand, minusOne(), context->arithmeticFlag);
}

int vh_negate_constant(const void* bytes, int32_t dataType, const void* formatSettings,
                       int32_t length, void** outBytes, int32_t* outType, void** outSettings,
                       int32_t* outLength) {
  *outSettings = nullptr;
  if (formatSettings != nullptr) return 0;
  const auto* in = static_cast<const unsigned char*>(bytes);
  if (dataType == 8 && length == 4) {
    int32_t value = 0;
    std::memcpy(&value, in, 4);
    if (value == INT32_MIN) return 0;  // its negation does not fit four bytes
    value = -value;
    *outBytes = vhgtmef(4);
    std::memcpy(*outBytes, &value, 4);
    *outType = 8;
    *outLength = 4;
    return 1;
  }
  if (dataType == 6 && length > 0) {
    // Multiplying by packed -1 keeps the digits and turns the sign; zero stays positive.
    const unsigned char sign = in[length - 1] & 0x0F;
    if (sign < 0x0A) return 0;
    bool zero = (in[length - 1] & 0xF0) == 0;
    for (int32_t i = 0; i + 1 < length && zero; ++i) zero = in[i] == 0;
    const bool negative = sign == 0x0B || sign == 0x0D;
    auto* out = static_cast<unsigned char*>(vhgtmef(length));
    std::memcpy(out, in, static_cast<size_t>(length));
    out[length - 1] = static_cast<unsigned char>((in[length - 1] & 0xF0) |
                                                 (negative || zero ? 0x0C : 0x0D));
    *outBytes = out;
    *outType = 6;
    *outLength = length;
    return 1;
  }
  if (dataType == 16) {
    int32_t start = 0;
    while (start < length && isEditedBlank(in[start])) ++start;
    const int32_t rest = length - start;
    auto* out = static_cast<unsigned char*>(vhgtmef(rest + 1));
    int32_t written = 0;
    if (rest > 0 && in[start] == '-') {
      std::memcpy(out, in + start + 1, static_cast<size_t>(rest - 1));
      written = rest - 1;
    } else if (rest > 0 && in[start] == '+') {
      out[0] = '-';
      std::memcpy(out + 1, in + start + 1, static_cast<size_t>(rest - 1));
      written = rest;
    } else {
      out[0] = '-';
      if (rest > 0) std::memcpy(out + 1, in + start, static_cast<size_t>(rest));
      written = rest + 1;
    }
    *outBytes = out;
    *outType = 16;
    *outLength = written;
    return 1;
  }
  if (dataType == 11 && length == 8) {
    auto* out = static_cast<unsigned char*>(vhgtmef(8));
    std::memcpy(out, in, 8);
    uint64_t bits = 0;
    std::memcpy(&bits, out, 8);
    bits ^= uint64_t{1} << 63;
    std::memcpy(out, &bits, 8);
    *outBytes = out;
    *outType = 11;
    *outLength = 8;
    return 1;
  }
  return 0;
}

ProcessingDescriptor* vh_new_indicator_descriptor() {
  ProcessingDescriptor* descriptor = vh_new_processing_descriptor(kDescIndicator);
  descriptor->slot[0].pointer = vhgtmef(2);
  std::memset(descriptor->slot[0].pointer, 0, 2);
  descriptor->slot[1].word = 2;
  descriptor->length = 2;
  descriptor->cloneProc = cloneIndicator;
  descriptor->deleteProc = deleteIndicator;
  return descriptor;
}
