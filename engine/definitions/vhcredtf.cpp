// The edit of a value; see vhcredtf.h.
//
// Steps that write a per-record result (text routines, the digit normaliser) carry their own
// buffers, which each worker copies with the step.
#include "engine/definitions/vhcredtf.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/ValueHandling/DateTimeEdit.h"
#include "common/ValueHandling/VHDateMaskElement.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "common/ValueHandling/vhregex.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhckboo.h"
#include "engine/conversions/vhdaggfm.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtlnc.h"
#include "engine/conversions/vhlenhdl.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/conversions/vhvalnode.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/definitions/vhgetcvd.h"
#include "engine/definitions/vhvaldsc.h"
#include "engine/functions/ValueKindText.h"
#include "engine/functions/vhfunceval.h"
#include "engine/language/vhdte.h"
#include "engine/records/vheditmask.h"
#include "engine/tasks/vhvalset.h"

namespace {

constexpr int kBufferSlot = 3;    // the work buffer of kinds 13 and 15

constexpr int kEdtfBufferSlots[] = {kBufferSlot};

ProcessingDescriptor* cloneWithBuffer(ProcessingDescriptor* descriptor) {
  return vh_clone_descriptor_with_buffers(descriptor, kEdtfBufferSlots, 1);
}

void deleteWithBuffer(ProcessingDescriptor* descriptor) {
  vh_delete_descriptor_with_buffers(descriptor, kEdtfBufferSlots, 1);
}

void* edtfZeroedBlock(int64_t size) {
  void* block = vhgtmef(size > 0 ? size : 1);
  std::memset(block, 0, static_cast<size_t>(size > 0 ? size : 1));
  return block;
}

// A text-routine step (kind 13) of the given result type and length; its routine is chosen by
// the conversion set-up.
ProcessingDescriptor* textStep(ProcessingDescriptor* input, void* argument, int32_t dataType,
                               void* format, int32_t length, RecordErrorHandler handler) {
  ProcessingDescriptor* d =
      vh_new_value_descriptor_kind13(input, nullptr, length, argument, handler, input->padText);
  d->dataType = dataType;
  d->formatSettings = format;
  return d;
}

int32_t localeTextLength(const char* text, int32_t length, const char** out) {
  if (text == nullptr || length <= 0) {
    *out = " ";
    return 1;
  }
  *out = text;
  return length;
}

// The types whose text a length handling shortens: COMPRESSED for texts and numbers written
// as text, TRUNCATE for texts and dates.
bool isLengthHandledType(int32_t valueType, int32_t subKind) {
  switch (valueType) {
    case 0: case 15: case 21: return true;
    case 1: case 2: case 16: case 22: return subKind == 1;
    default: return false;
  }
}

// The numeric edit mask: the value as edited numeric of the mask's digits, its digits
// normalised (kind 15), then the mask's formatter applied by a text step.
ProcessingDescriptor* numericMask(int32_t valueType, int32_t valueLength, int32_t valueScale,
                                  void* valueFormat, int32_t resultLength, const MaskHolder* mask,
                                  ProcessingDescriptor* input, RecordErrorHandler handler) {
  if (mask == nullptr) reportInternalError("vhcredtf", 772);
  int32_t integerDigits = 0;
  int32_t fractionDigits = 0;
  int32_t fixedDigits = 0;
  vh_mask_digit_counts(mask, &integerDigits, &fractionDigits, &fixedDigits);
  const bool keepsScale = valueType == 10 || valueType == 11 || valueType == 16 ||
                          valueType == 22 || valueScale < 0;
  const int32_t g = keepsScale ? integerDigits : integerDigits + fractionDigits;
  const int32_t h = keepsScale ? fractionDigits : 0;
  const LocaleConventions* conventions = vhlocale_conventions();
  const char* decimalPoint = nullptr;
  const int32_t decimalPointLength = localeTextLength(
      conventions != nullptr ? conventions->decimalPoint : nullptr,
      conventions != nullptr ? conventions->decimalPointLength : 0, &decimalPoint);
  const char* grouping = nullptr;
  const int32_t groupingLength = localeTextLength(
      conventions != nullptr ? conventions->thousandsSeparator : nullptr,
      conventions != nullptr ? conventions->thousandsSeparatorLength : 0, &grouping);
  const int32_t editedLength = h + g + (g > 0 ? (g - 1) / 3 : 0) * groupingLength + 2;
  ProcessingDescriptor* edited = vh_get_conversion_descriptor(
      input, valueType, valueFormat, valueLength, 16, nullptr, editedLength, g, h,
      kConvertFixedLength);

  ProcessingDescriptor* digits = vh_new_value_descriptor_kind15(edited, editedLength, g, handler);
  digits->dataType = 16;

  // The mask record keeps its own copy of the elements and their texts.
  NumericEditMask* program = vheditmask_new(
      mask, decimalPoint, decimalPointLength,
      conventions != nullptr ? conventions->currencySymbol : nullptr,
      conventions != nullptr ? conventions->currencySymbolLength : 0);
  ProcessingDescriptor* step = textStep(digits, program, 0, nullptr,
                                        resultLength > 0 ? resultLength : program->outputLength,
                                        handler);
  step->routine = reinterpret_cast<void*>(&vheditmask_format);
  return step;
}

}  // namespace

ProcessingDescriptor* vh_new_value_descriptor_kind15(ProcessingDescriptor* input, int32_t length,
                                                     int32_t digits, RecordErrorHandler handler) {
  int32_t point = 0;
  vhlocale_decimal_point(&point);
  ProcessingDescriptor* d = vh_new_processing_descriptor(kDescNormalised);
  d->slot[0].descriptor = input;
  d->slot[1].word = length;
  d->slot[2].word = digits;
  d->slot[kBufferSlot].pointer = edtfZeroedBlock(length + point);
  d->length = length;
  d->recordErrorHandler = handler;
  d->cloneProc = cloneWithBuffer;
  d->deleteProc = deleteWithBuffer;
  return d;
}

ProcessingDescriptor* vh_new_conversion_step(ProcessingDescriptor* input, int32_t dataType,
                                             void* format, int32_t length,
                                             RecordErrorHandler handler) {
  switch (dataType) {
    case 0: case 15: case 21:
      // These translate between character sets; a translation is not built yet.
      if (unicode_field_needs_conversion(dataType, format) != 0)
        vh_raise_not_built("not built: edits between character sets");
      return textStep(input, nullptr, dataType, format, length, handler);
    case 1: case 2: case 16: case 22:
      return textStep(input, nullptr, dataType, format, length, handler);
    default:
      return input;
  }
}

ProcessingDescriptor* vh_new_date_mask_steps(ProcessingDescriptor* input,
                                             const DateMaskRecord* valueMask,
                                             const DateMaskRecord* mask, int32_t length,
                                             int32_t translate, RecordErrorHandler handler) {
  if (valueMask == nullptr || mask == nullptr || mask->elements == nullptr) {
    reportInternalError("vhcredtf", 899);
  }
  // Without a length the text takes the longest the mask writes (names of the locale included),
  // so that no value is cut.
  int32_t textLength = vhdtlnc_text_length(mask->elements);
  int32_t longest = 0;
  int32_t shortest = 0;
  computeDateMaskLengths(mask->elements, vhlocale_conventions(), &longest, &shortest);
  if (longest > textLength) textLength = longest;
  ProcessingDescriptor* formatted = vh_new_date_reformat_node(
      input, valueMask, mask, length > 0 ? length : textLength, textLength);
  // The mask's text is character data of its own length, not a date of the value's format.
  formatted->dataType = 0;
  formatted->formatSettings = nullptr;
  formatted->recordErrorHandler = handler;
  if (translate == 0) return formatted;
  return vh_new_conversion_step(formatted, 0, nullptr, formatted->length, handler);
}

ProcessingDescriptor* vh_date_mask_constant(ProcessingDescriptor* steps) {
  if (steps == nullptr || steps->kind != kDescDateReformat) reportInternalError("vhcredtf", 900);
  const ProcessingDescriptor* constant = steps->slot[kDateSlotChild].descriptor;
  if (constant == nullptr || constant->kind != kDescConstant) reportInternalError("vhcredtf", 901);
  const auto* bytes = static_cast<const char*>(constant->slot[kConstSlotBytes].pointer);
  const auto have = static_cast<int32_t>(constant->slot[kConstSlotLength].word);
  const auto room = static_cast<int32_t>(steps->slot[kDateSlotBufferLength].word);
  auto* text = static_cast<char*>(vhgtmef(room));
  int32_t written = room;
  int status = 0;
  int failedPart = 0;
  vh_edit_date_time_value(bytes, have > 0 ? have : 0, text, &written,
                          static_cast<const DateTimeEdit*>(steps->slot[kDateSlotEdit].pointer),
                          &status, &failedPart);
  if (status != 0) {
    // A constant its own mask does not read fails once, before any record.
    char part[520];
    int32_t partLength = 0;
    valuekind_get_text(failedPart, part, &partLength);
    vhperr_raise(975, 1024, 2, kInsertText, bytes, have, kInsertText, part, partLength);
  }
  const auto length = static_cast<int32_t>(steps->length);
  for (int32_t i = written; i < length; ++i) text[i] = ' ';
  ProcessingDescriptor* result = vh_new_value_descriptor(text, 0, length);
  result->dataType = 0;
  result->padByte = ' ';
  return result;
}

ProcessingDescriptor* vhcredtf(ProcessingContext*, int32_t valueType, int32_t valueLength,
                               int32_t valueScale, void* valueFormat, int32_t, int32_t,
                               int32_t targetType, void* targetFormat, int32_t resultLength,
                               const EditSpecification* edit, int32_t,
                               ProcessingDescriptor* input, RecordErrorHandler handler) {
  if (edit == nullptr) reportInternalError("vhcredtf", 772);
  if (input == nullptr) reportInternalError("vhcredtf", 773);
  switch (edit->editKind) {
    case 1:
      switch (edit->subKind) {
        case 1:
        case 2: {
          // Length handling of a text in the field's type and length: COMPRESSED gives it
          // without its leading and trailing blanks, TRUNCATE without the blanks that pad it.
          // Values of other types are left as they are.
          if (unicode_field_needs_conversion(valueType, valueFormat) != 0) {
            vh_raise_not_built("not built: edits between character sets");
          }
          if (!isLengthHandledType(valueType, edit->subKind)) return input;
          ProcessingDescriptor* step =
              textStep(input, nullptr, edit->subKind == 1 ? valueType : targetType,
                       edit->subKind == 1 ? valueFormat : targetFormat, resultLength, handler);
          step->routine = edit->subKind == 1 ? reinterpret_cast<void*>(&vh_compressed_text)
                                             : reinterpret_cast<void*>(&vh_truncated_text);
          return step;
        }
        case 6: vh_raise_not_built("not built: edits of file objects");
        case 3: vh_raise_not_built("not built: this edit of a value");
        case 4:
          if (valueType != 16) vhinterr("VHCREDTF", 1);
          vh_raise_not_built("not built: this edit of an edited numeric");
        default:
          vhinterr("VHCREDTF", 2);
      }
    case 3:
      return numericMask(valueType, valueLength, valueScale, valueFormat, resultLength,
                         static_cast<const MaskHolder*>(edit->argument), input, handler);
    case 4: {
      // A date edit mask: the value rewritten from its own mask into the edit's; a constant is
      // rewritten once, here.
      const auto* format = static_cast<const DateFormatNode*>(valueFormat);
      if (valueType != 15 || format == nullptr) reportInternalError("vhcredtf", 899);
      ProcessingDescriptor* steps =
          vh_new_date_mask_steps(input, format->mask,
                                 static_cast<const DateMaskRecord*>(edit->argument),
                                 resultLength, 0, handler);
      return input->kind == kDescConstant ? vh_date_mask_constant(steps) : steps;
    }
    case 5: {
      // The sub-fields the expression captures, laid out by the format (the whole match without
      // one); a value that does not match is a failed conversion with no text.
      const auto* format = static_cast<const SubfieldFormat*>(edit->argument);
      if (format == nullptr || format->expression == nullptr) reportInternalError("vhcredtf", 780);
      // Compiled by the checks in the run's collector; compiled here when the checks kept none.
      if (format->expression->compiled == nullptr) vhckregx(format->expression);
      auto* expression = static_cast<vhregex*>(format->expression->compiled);
      if (expression == nullptr) vh_raise_not_built("not built: extractions outside a run");
      RegexCaptureLayout* layout = vh_new_capture_layout(format->elements, valueLength);
      ProcessingDescriptor* d = vh_new_value_descriptor_kind23(
          input, expression, layout->workLength > 0 ? layout->workLength : 1, layout, handler);
      d->dataType = targetType == 12 ? valueType : targetType;
      d->formatSettings = targetType == 12 ? valueFormat : targetFormat;
      d->length = resultLength > 0 ? resultLength : layout->workLength;
      return d;
    }
    case 7: {
      const auto* range = static_cast<const SubstringRange*>(edit->argument);
      if (range == nullptr) reportInternalError("vhcredtf", 772);
      // A number is cut from its text (edited numeric of its natural length; edited numerics
      // and scientific notation are texts already); other values are taken as characters of
      // their own length.
      const bool written = valueType == 16 || valueType == 22;
      const bool numeric = vhdtclas(valueType) == kTypeClassNumeric && valueType != 12;
      ProcessingDescriptor* text =
          written   ? input
          : numeric ? vh_get_conversion_descriptor(input, valueType, valueFormat, valueLength, 16,
                                                   nullptr, 0, -1, -1, kConvertNaturalLength)
                    : vh_get_conversion_descriptor(input, valueType, valueFormat, valueLength, 0,
                                                   nullptr, 0, -1, -1, 0);
      ProcessingDescriptor* d = vh_new_processing_descriptor(kDescSubstring);
      d->slot[0].descriptor = text;
      d->slot[1].word = range->start;
      d->slot[2].word = range->length;
      d->dataType = 0;
      d->length = resultLength;
      d->recordErrorHandler = handler;
      d->padByte = input->padByte;
      return d;
    }
    default:
      return input;
  }
}
