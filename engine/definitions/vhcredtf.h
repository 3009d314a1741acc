// The edit of a value: the descriptors that turn a value into its edited form (an edit
// function, a numeric or date edit mask, a sub-field extraction or a sub-string), chained on the
// descriptor that yields the value.
#pragma once

#include <cstdint>

#include "engine/definitions/ProcessingDescriptor.h"

struct DateMaskRecord;
struct MaskNode;
struct ProcessingContext;

// What edit a value gets.
struct EditSpecification {
  int32_t editKind;  // 0 none, 1 edit function, 3 numeric edit mask, 4 date edit mask,
                     // 5 sub-field extraction, 7 sub-string
  int32_t subKind;   // edit function: 1 length handling, 2 translation, 3, 4 (edited numeric), 6
  void* argument;    // 3: MaskHolder; 4: the date mask; 5: the extraction; 7: SubstringRange
};

// Builds the descriptors of the edit on input and returns the last one; kinds without an edit
// return input. The value is described by its type, length, scale (-1 none) and format; the
// result by its type, format and length. A missing edit or input is an internal error of
// vhcredtf (lines 772 and 773); an edit function of sub-kind 4 on a value that is not edited
// numeric is internal error "VHCREDTF" 1, an unknown sub-kind "VHCREDTF" 2. Edits that need
// objects not built yet (extractions, file objects, the routines of edit functions
// 3 and 4, character-set translations) report message 1402. A date edit mask over anything but a
// datetime value with its format is internal error 899.
ProcessingDescriptor* vhcredtf(ProcessingContext* context, int32_t valueType, int32_t valueLength,
                               int32_t valueScale, void* valueFormat, int32_t editDigits,
                               int32_t decimals, int32_t targetType, void* targetFormat,
                               int32_t resultLength, const EditSpecification* edit,
                               int32_t flags, ProcessingDescriptor* input,
                               RecordErrorHandler handler);

// A digit normaliser (kind 15) over input: the numeric text rewritten as a sign and digits of
// the length with the integer digit count (slot 1 the input, slot 2 the length, slot 3 the
// digits, slot 4 its buffer of the length plus the locale's decimal point).
ProcessingDescriptor* vh_new_value_descriptor_kind15(ProcessingDescriptor* input, int32_t length,
                                                     int32_t digits, RecordErrorHandler handler);

// A text-routine step (kind 13) over input that brings the value to its data type's own text
// form: slot 2 the input, slot 3 the length, slot 4 the data type, slot 5 a work block. Types
// without such a step (other than 0, 1, 2, 15, 16, 21, 22) return input.
ProcessingDescriptor* vh_new_conversion_step(ProcessingDescriptor* input, int32_t dataType,
                                             void* format, int32_t length,
                                             RecordErrorHandler handler);

// The steps of a date edit mask on a datetime value written in valueMask: the value rewritten
// into mask (a date reformat node), as character data of the given length (when 0, the longest
// text the mask writes); when translate is set, a conversion step that brings that text to
// character data follows. A missing or empty mask is internal error 899 of vhcredtf. Returns the
// last step.
ProcessingDescriptor* vh_new_date_mask_steps(ProcessingDescriptor* input,
                                             const DateMaskRecord* valueMask,
                                             const DateMaskRecord* mask, int32_t length,
                                             int32_t translate, RecordErrorHandler handler);

// The date mask steps over a constant, run once: a constant of the text, padded with blanks to
// the steps' length. A constant the value's mask does not read raises message 975.
ProcessingDescriptor* vh_date_mask_constant(ProcessingDescriptor* steps);
