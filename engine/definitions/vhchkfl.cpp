// Field checks by kind; see vhchkfl.h.
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhckref.h"
#include "engine/conversions/vhconvdf.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/fields/FieldResolution.h"
#include "engine/conversions/vhopcls.h"

namespace {

constexpr int kMsgNotSummarizable = 432;  // FSMIV
constexpr int kMsgCircular = 287;         // CFLD
constexpr int kMsgSideNotExpected = 863;  // JSIDEIV

constexpr int kMaximum = 4, kMinimum = 5;

// The output length of an edit mask: the positions and literal texts it prints.
int32_t maskLength(const MaskHolder* mask) {
  // Adds up count for the kinds that repeat a position or carry a text, and one for kinds 5, 7 and
  // 9 whatever their count holds. The two nodes of defaultCountMask give 9 + 1 = 10.
  int32_t length = 0;
  for (const MaskNode* node = mask->elements; node != nullptr; node = node->next) {
    switch (node->kind) {
      case 1: length += node->count; break;
      case 2: case 3: case 4: case 6: case 8: length += node->count; break;
      case 5: case 7: case 9: length += 1; break;
      // Other kinds print nothing, so they leave the length as it is.
      default: break;
    }
  }
  return length;
}

// The default mask of a count: nine zero-suppressed positions and one digit.
MaskHolder* defaultCountMask() {
  MaskHolder* mask = nullptr;
  vh_new_mask_holder(&mask);
  mask->maskClass = 2;
  MaskNode* suppressed = nullptr;
  MaskNode* digit = nullptr;
  vh_new_mask_node(&suppressed);
  vh_new_mask_node(&digit);
  suppressed->kind = 3;
  suppressed->count = 9;
  digit->kind = 2;
  digit->count = 1;
  suppressed->next = digit;
  mask->elements = suppressed;
  // Equals what maskLength would add up for these two nodes. As it is not negative,
  // vh_check_aggregate_field takes it without measuring the mask.
  mask->secondWord = 10;  // the output length, known at once
  return mask;
}

}  // namespace

void vhchkfl_with_side(FieldDefinition* field, int32_t side, FieldResolutionContext* context,
                       ValueAttributes* result) {
  // The side already in effect wins: with side 2 current, a field named with side 1 is still
  // checked under side 2. With 0 current, side 1 applies for the length of this call.
  const int32_t saved = context->currentSide;
  if (side != 0 && saved == 0) context->currentSide = side;
  vhchkfl(field, context, result);
  context->currentSide = saved;
}

// The checks can come back here for another field, as vh_check_side_reference does, so the current
// name is saved on entry and put back at the end.
void vhchkfl(FieldDefinition* field, FieldResolutionContext* context, ValueAttributes* result) {
  if (context->validatedFields != nullptr) context->validatedFields->fields.insert(field);
  // Read from the side in effect at entry, so vhchkfl_with_side has to set the side before it
  // calls. Of the kinds below, kind 2 is the one that uses it.
  const int32_t longest =
      fieldresolutioncontext_record_length(context, fieldresolutioncontext_side(context));
  const CountedText savedName = context->currentFieldName;
  if (field->kind == 0 || field->kind == 2 || field->kind == 3) {
    context->currentFieldName = field->name;
  } else if (field->kind == 5 && field->aliased != nullptr) {
    // A side-qualified reference goes by the name of the field it refers to.
    context->currentFieldName = field->aliased->name;
  } else {
    // Cleared so that an enclosing field's name is not taken for this one's.
    context->currentFieldName = CountedText{};
  }
  switch (field->kind) {
    case 0: vh_check_aggregate_field(field, context, result); break;
    case 1: result->valid = 1; break;
    case 2: vhckrfl_check_field(field, context, longest, result); break;
    case 3: vh_check_value_field(field, context, result); break;
    // Leaves the result exactly as the caller prepared it.
    case 4: break;
    case 5: vh_check_side_reference(field, context, result); break;
    default: vhinterr("vhchkfl", 1);
  }
  context->currentFieldName = savedName;
}

void vh_check_aggregate_field(FieldDefinition* field, FieldResolutionContext* context,
                              ValueAttributes* result) {
  auto& aggregate = field->aggregate;
  // A reference into the definition, so each verdict assigned below is kept there. A later call
  // skips straight to the test after this block and only fills in the result.
  int32_t& state = field->check.checkState;
  if (state == 0) {
    // Without an operand there is no source field to check, so the result is converted from a
    // fixed source description: type 9, length 4.
    if (aggregate.operand == nullptr) {
      if (aggregate.resultFormatKind == 1) {
        int message = 0;
        if (vhconvdf(9, nullptr, 4, aggregate.dataType, aggregate.formatSettings,
                     aggregate.resultLength, &message) == 0) {
          // Here the number that vhconvdf hands back is reported, whereas the operand path below
          // reports one fixed message instead.
          vhck_report(message, 32, &field->nameLocation);
          state = 2;
        } else {
          state = 1;
        }
      } else if (aggregate.resultFormatKind == 3) {
        state = 1;
      } else {
        // No format was chosen, so the default mask is stored in the definition and later checks
        // find format kind 3 already set.
        aggregate.resultFormatKind = 3;
        aggregate.formatSettings = defaultCountMask();
        state = 1;
      }
    } else {
      ValueAttributes source{};
      vh_init_field_attributes(&source);
      vh_check_field_reference(aggregate.operand, context,
                               aggregate.operandIsInlineField != 0 ? 1 : 2,
                               &aggregate.operandLocation, &source);
      // A faulty operand makes the aggregate invalid too, with no further message from here.
      if (source.valid != 1) {
        state = 2;
      } else {
        const int32_t type = static_cast<int32_t>(source.dataType);
        const int function = aggregate.aggregateFunction;
        // Type 21 is refused for every function. Maximum and minimum also refuse 19 and 15 but
        // take the rest. Other functions need a numeric type other than 22 that occurs once:
        // occurrence 1, or occurrence 3 with a count of at most 1. The test for type <= 22 comes
        // first so that vhdtclas is not asked about higher types.
        bool qualifies = type != 21;
        if (qualifies && (function == kMaximum || function == kMinimum)) {
          qualifies = type != 19 && type != 15;
        } else if (qualifies) {
          qualifies = type <= 22 && vhdtclas(type) == kTypeClassNumeric && type != 22 &&
                      (source.occurrence == 1 ||
                       (source.occurrence == 3 && source.occurrenceCount <= 1));
        }
        if (!qualifies) {
          vhck_report(kMsgNotSummarizable, 32, &aggregate.operandLocation);
          state = 2;
        } else if (aggregate.resultFormatKind == 1) {
          int message = 0;
          if (vhconvdf(type, source.format, source.length, aggregate.dataType,
                       aggregate.formatSettings, aggregate.resultLength, &message) == 0) {
            vhck_report(kMsgUnsupportedConversion, 32, &field->nameLocation);
            state = 2;
          } else {
            state = 1;
          }
        } else if (aggregate.resultFormatKind == 3) {
          state = 1;
        } else {
          // Without a format of its own the aggregate takes over the operand's type, format and
          // length. Kind 2 records that, and the result is then filled from these copies.
          aggregate.resultFormatKind = 2;
          aggregate.dataType = type;
          aggregate.formatSettings = source.format;
          aggregate.resultLength = source.length;
          state = 1;
        }
        // Done only after the aggregate has proved valid. The flag changes with the pointer
        // because it tells vh_check_field_reference and later readers what kind of operand this
        // is.
        if (state == 1 && source.replacement != nullptr) {
          aggregate.operand = source.replacement;
          aggregate.operandIsInlineField = 1;
        }
      }
    }
  }
  // Takes in a verdict just reached as well as one stored by an earlier call, so a repeated
  // reference to a bad aggregate gets 2 without a second message.
  if (state != 1) {
    result->valid = 2;
    return;
  }
  result->valid = 1;
  if (aggregate.resultFormatKind == 3) {
    auto* mask = static_cast<MaskHolder*>(aggregate.formatSettings);
    result->dataType = 0;
    // A negative second word means the length is not known yet. It is measured once and kept in
    // the mask, so later calls reuse it.
    if (mask != nullptr && mask->secondWord < 0) mask->secondWord = maskLength(mask);
    result->length = mask != nullptr ? mask->secondWord : 0;
  } else {
    result->dataType = static_cast<uint32_t>(aggregate.dataType);
    result->length = aggregate.resultLength;
  }
}

void vh_check_value_field(FieldDefinition* field, FieldResolutionContext* context,
                          ValueAttributes* result) {
  // Each check started here begins with an empty set, which vhckclf uses to notice a definition
  // that leads back to itself.
  ReferenceSet references;
  if (vhckclf(field, context, &references, result) != 0) {
    vhck_report(kMsgCircular, 32, &field->nameLocation);
    result->valid = 0;
  }
}

void vh_check_side_reference(FieldDefinition* field, FieldResolutionContext* context,
                             ValueAttributes* result) {
  if (context->sideCount == 0) {
    vhck_report(kMsgSideNotExpected, 32, &field->nameLocation);
    result->valid = 0;
    return;
  }
  // A reference with no field behind it is invalid, but no message is issued for it here.
  if (field->aliased == nullptr) {
    result->valid = 0;
    return;
  }
  // Goes back through the entry point, so the referenced field is checked by its own kind and the
  // result describes that field.
  vhchkfl(field->aliased, context, result);
}
