// The check of a value field (a field defined by an expression) and of its edit and precision;
// see vhckboo.h.
#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhcklay.h"
#include "engine/definitions/vhckltos.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/conversions/vhconvdf.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtlnc.h"
#include "engine/conversions/vhdtpair.h"
#include "engine/definitions/vhfsqs.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/fields/FieldResolution.h"
#include "engine/conversions/vhopcls.h"

namespace {

constexpr int kMsgPrecisionNotEdited = 560;  // PRECIV
constexpr int kMsgPrecisionLength = 559;     // ENLIV
constexpr int kMsgPrecisionTooLarge = 562;   // LPREC
constexpr int32_t kLongestEditedNumeric = 65535;
constexpr int32_t kDerivedByMask = 2;  // a value field's derivation: a mask in its text form

// Checks the value for the type the field requires of it.
void checkValueFor(FieldDefinition* field, FieldResolutionContext* context,
                   ReferenceSet* references, ValueAttributes* r, int* circular) {
  auto& value = field->value;
  auto& check = field->check;
  *circular = vhvalvl(value.value, &field->nameLocation, context, references, r);
  if (r->valid != 1) return;
  if (check.requiredType != 12) {
    int message = 0;
    // A datetime's settings are its date-format node, which the permission reads itself.
    if (vhconvdf(static_cast<int32_t>(r->dataType), r->format, r->length, check.requiredType,
                 check.requiredFormat, check.requiredLength, &message) == 0) {
      vhck_report(message, 32, &field->nameLocation);
      r->valid = 0;
      return;
    }
    if (r->constant.constantKind != 12 && r->constant.constantKind != 15) {
      if (vh_check_constant_fit(&r->constant, &field->nameLocation, check.requiredType,
                                check.requiredFormat, check.requiredLength, value.digits,
                                value.decimals) != 0) {
        r->valid = 0;
        return;
      }
    }
  }
  // Only known digits widen: a value without digits (a field of the choice) holds what its
  // length allows, and a constant beside it must not narrow it to the constant's digits.
  if (r->dataType == 16 && r->digits >= 0 && r->constant.constantDigits >= 0) {
    if (r->digits < r->constant.constantDigits) r->digits = r->constant.constantDigits;
    if (r->decimals < r->constant.constantDecimals) r->decimals = r->constant.constantDecimals;
  }
  if (value.digits >= 0) {
    const int32_t type = check.requiredType != 12 ? check.requiredType
                                                  : static_cast<int32_t>(r->dataType);
    if (type != 16) {
      vhck_report(kMsgPrecisionNotEdited, 32, &field->nameLocation);
      r->valid = 0;
      return;
    }
  }
  // The declared form of the field's value: type, length and precision, format details.
  vhfscdty(check.requiredType, check.requiredFormat, r);
  vhfsclpr(check.requiredType, check.requiredLength, value.digits, value.decimals, r);
  vh_set_format_kind(0, r);
}

// What a mask makes of a value: its text, in the locale's characters.
void writtenAsText(ValueAttributes* r) {
  r->dataType = 0;
  r->format = nullptr;
  r->digits = -1;
  r->decimals = -1;
  r->constant.constantKind = 12;
  r->constant.constantDigits = -1;
  r->constant.constantDecimals = -1;
  r->isConstant = 0;
}

}  // namespace

int vhckclf(FieldDefinition* field, FieldResolutionContext* context, ReferenceSet* references,
            ValueAttributes* result) {
  auto& value = field->value;
  auto& check = field->check;
  int circular = 0;
  if (check.checkState == 0) {
    const int editKind = check.edit != nullptr ? check.edit->editKind : 0;
    if (check.requiredType == 12) {
      if (check.requiredFormat != nullptr) vhinterr("vhckclf", 340);
      if (check.requiredLength != 0) vhinterr("vhckclf", 341);
      if (editKind != 5 && editKind != 6 && editKind != 7) {
        check.requiredType = value.dataType;
        check.requiredFormat = value.formatSettings;
        check.requiredLength = value.length;
        value.dataType = 12;
        value.formatSettings = nullptr;
        value.length = 0;
      }
    }
    ValueAttributes r{};
    vh_init_field_attributes(&r);
    r.valid = 1;
    if (value.digits >= 0 &&
        vh_check_precision(check.requiredLength, value.digits, value.decimals,
                           &field->nameLocation) == 0) {
      r.valid = 0;
    }
    if (r.valid == 1) {
      if (vh_reference_set_add(references, field) != 0) {
        circular = 1;
        r.valid = 0;
      } else {
        int inner = 0;
        checkValueFor(field, context, references, &r, &inner);
        circular |= inner;
        // A value written through a mask (a date mask or a numeric edit mask) is the mask's
        // text: character data without a date format, digits or a constant value, compared and
        // sorted as text (the mask is read when the run is set up).
        if (r.valid == 1 && value.derivationKind == kDerivedByMask) writtenAsText(&r);
        vh_reference_set_pop(references);
      }
    }
    ValueAttributes editInput = r;
    if (r.valid == 1 && check.edit != nullptr) {
      vhckedt(check.edit, value.dataType, value.formatSettings, value.length,
              &check.edit->location, context, &editInput, &r);
    }
    if (r.valid == 1) {
      // A standard sequence named by its number is the field's own: the task's does not replace it.
      const bool numbered = value.collationNumber != 0 && value.collationKind == 0 &&
                            value.collatingSequence == nullptr;
      int32_t kind = numbered ? 1 : value.collationKind;
      int32_t sequenceState = kind == 2 ? kSequenceUnresolved : kSequenceResolved;
      // A value of the task of the records' own text without a length (a copy of one of their
      // fields without a type, in their two- or four-byte or EBCDIC encoding) takes a sequence
      // as their fields naming no encoding do: the key set-up collates such text as their
      // characters. (A copy of a length is converted into the task's characters, collated as
      // they are; a value the engine makes to read a join key as its partner is left as it is.)
      // A join key that only takes its partner's sequence (the value the join check makes of
      // it, of no type, encoding or length of its own) takes it as the partner, a field of the
      // same records, does: both sides' sorts then weigh their keys alike.
      const bool takesSequence =
          field->name.length == 0 && value.dataType == 12 && value.formatSettings == nullptr &&
          (value.collationKind != 0 || value.collatingSequence != nullptr) &&
          value.value != nullptr && value.value->valueKind == 0 /* a field it names */ &&
          static_cast<const ValueNode*>(value.value->node)->joinSide != 0;
      const bool recordsText = (field->name.length != 0 || takesSequence) &&
                               value.lengthGiven == 0 && value.length < 1 &&
                               vh_holds_records_text(nullptr, r.format);
      void* sequenceFormat = recordsText ? nullptr : r.format;
      if (vh_check_field_sequence(static_cast<int32_t>(r.dataType), sequenceFormat, &kind,
                                  &value.collatingSequence, &sequenceState,
                                  &value.collationLocation) == 0) {
        r.valid = 0;
      } else if (sequenceState == kSequenceResolved && kind == 2) {
        kind = 1;
      }
      if (!numbered) value.collationKind = kind;
    }
    if (r.valid == 1 && check.nullIndicationWords != nullptr) {
      r.nullIndicationWord = 1;
    }
    if (circular != 0) r.valid = 0;
    if (r.valid == 1) {
      check.checkState = 1;
      value.dataType = static_cast<int32_t>(r.dataType);
      value.formatSettings = r.format;
      value.length = r.length;
      check.requiredType = static_cast<int32_t>(editInput.dataType);
      check.requiredFormat = editInput.format;
      check.requiredLength = editInput.length;
      value.digits = r.digits;
      value.decimals = r.decimals;
      if (check.fixedProcessingFormat != 0) r.hasProcessingFormat = 0;
      if (r.replacement != nullptr) {
        value.value = static_cast<ValueSpec*>(r.replacement);
        r.replacement = nullptr;
      }
      check.attributes = r;
    } else if (check.checkState == 0) {
      check.checkState = 2;
    }
  }
  if (check.checkState != 1) {
    result->valid = 0;
    return circular;
  }
  const ValueAttributes& kept = check.attributes;
  result->valid = 1;
  result->dataType = static_cast<uint32_t>(value.dataType);
  result->format = value.formatSettings;
  result->encoding = kept.encoding;
  result->length = value.length;
  const int editKind = check.edit != nullptr ? check.edit->editKind : 0;
  result->declaredLength =
      editKind == 1 && (check.edit->subKind == 1 || check.edit->subKind == 2)
          ? check.requiredLength
          : 0;
  result->isBitField = value.dataType == 19 ? 1 : 0;
  result->layoutAttribute = kept.layoutAttribute;
  result->digits = value.digits;
  result->decimals = value.decimals;
  result->hasProcessingFormat = kept.hasProcessingFormat;
  result->processingType = kept.processingType;
  result->processingLength = kept.processingLength;
  result->constant = kept.constant;
  result->isConstant = kept.isConstant;
  result->nullIndication = kept.nullIndication;
  result->nullIndicationWord = kept.nullIndicationWord;
  result->occurrence = kept.occurrence;
  result->occurrenceCount = kept.occurrenceCount;
  result->collationKind = static_cast<uint32_t>(value.collationKind);
  result->alternateSequence = value.collatingSequence;
  result->usage = kept.usage;
  return circular;
}

void vhckedt(FieldEdit* edit, int32_t fieldType, void* fieldFormat, int32_t fieldLength,
             const TextPosition* location, FieldResolutionContext*, ValueAttributes* editInput,
             ValueAttributes* result) {
  if (edit == nullptr) vhinterr("vhckedt", 71);
  if (edit->editKind == 0) return;
  if (edit->editKind == 2 && vhparse_edit_mask(edit, location, result) == 0) {
    result->valid = 0;
    return;
  }
  if (result->valid == 1) vhvlfedt(edit, result, location);
  if (result->valid == 1 && edit->editKind != 0) {
    // The edited result: a mask prints characters; the other edits keep the field's form.
    if (edit->editKind == 3 || edit->editKind == 4) {
      result->dataType = 0;
      result->format = nullptr;
      if (fieldLength > 0) result->length = fieldLength;
    } else if (edit->editKind == 6) {
      // A date component is a date of its own: the field's mask kept to the component's parts,
      // as long as its shortest text when every text under it has one length.
      result->dataType = 15;
      result->format = vh_date_component_format(fieldFormat != nullptr ? fieldFormat
                                                                       : result->format,
                                                edit->component);
      int32_t exact = 0;
      const int32_t shortest = vhdtlnc(vh_datetime_format_elements(result->format), &exact);
      result->length = exact != 0 ? shortest : 0;
    } else if (fieldType != 12) {
      result->dataType = static_cast<uint32_t>(fieldType);
      result->format = fieldFormat;
      if (fieldLength > 0) result->length = fieldLength;
    }
    result->occurrence = 1;
    if (edit->editKind == 3 && editInput->hasProcessingFormat != 0) {
      editInput->dataType = editInput->processingType;
      editInput->length = static_cast<int32_t>(editInput->processingLength);
      editInput->format = nullptr;
      editInput->occurrence = 1;
      editInput->occurrenceCount = 1;
    }
    if (edit->editKind == 6) {
      edit->editKind = 0;
      *editInput = *result;
    }
  }
  result->isConstant = 0;
  result->constant.constantKind = 12;
  result->hasProcessingFormat = 0;
}

int vh_check_precision(int32_t length, int32_t digits, int32_t decimals,
                       const TextPosition* location) {
  if (digits == -1) return 1;
  const int32_t edited = vh_edited_numeric_length(digits - (decimals > 0 ? decimals : 0),
                                                  decimals > 0 ? decimals : 0);
  if (length != 0) {
    if (length < edited) {
      vhck_report(kMsgPrecisionLength, 32, location);
      return 0;
    }
    return 1;
  }
  if (edited > kLongestEditedNumeric) {
    vhck_report(kMsgPrecisionTooLarge, 32, location);
    return 0;
  }
  return 1;
}
