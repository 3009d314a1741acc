// Constructors of the value descriptors that sit between a record's field and the value a key,
// condition or output uses: each puts its input descriptor in the child slot of its kind, owns the
// work buffers it is given (copied for every worker) and installs the clone and delete callbacks.
// Slots are 0-based; "buffer" slots hold general-area blocks of the stated length.
#pragma once

#include <cstdint>

#include "engine/definitions/ProcessingDescriptor.h"

struct ProcessingContext;
struct vhregex;

// Kind 1 (converted): slot 1 the input, slot 0 the value length, slot 2 the value buffer (when
// wanted), slot 3 a scratch buffer of scratchLength, slot 4 the routine's data, slots 5 and 6 the
// two flags, slots 7 and 8 the sign and mode words; routine and record-error handler set.
ProcessingDescriptor* vh_new_value_descriptor_kind1(ProcessingDescriptor* input,
                                                    int32_t valueLength, int valueBuffer,
                                                    int32_t scratchLength, int32_t firstFlag,
                                                    int32_t secondFlag, void* data,
                                                    void* routine, RecordErrorHandler handler,
                                                    int32_t signWord, int32_t modeWord);

// Kind 3 (inner value padded, then passed to a routine): slot 0 the input, slot 1 the object,
// slot 2 a value buffer of valueLength (when asked), slot 3 a scratch buffer of scratchLength,
// slot 4 the value word.
ProcessingDescriptor* vh_new_value_descriptor_kind3(ProcessingDescriptor* input, void* object,
                                                    int32_t valueLength, int valueBuffer,
                                                    int32_t scratchLength, int64_t valueWord,
                                                    RecordErrorHandler handler);

// Kind 5 (fitted to a length): slot 2 the input, slot 0 a buffer of the length, slot 1 the
// length, slot 3 the value word; the pad text taken over from the input.
ProcessingDescriptor* vh_new_value_descriptor_kind5(ProcessingDescriptor* input, int32_t length,
                                                    int64_t valueWord,
                                                    RecordErrorHandler handler);

// Kind 6 (cut to a length): slot 1 the input, slot 0 the length.
ProcessingDescriptor* vh_new_value_descriptor_kind6(ProcessingDescriptor* input, int32_t length,
                                                    RecordErrorHandler handler);

// Kind 8 (a record object's value parsed as a number text): slot 0 a buffer of length + 3, slot 1
// its size, slot 2 the value descriptor the object attaches (none until then), slot 3 the object.
// A worker's copy gets a fresh zeroed buffer of the size the master's has at the time (the
// buffer is scratch, its bytes are not copied) and frees it on delete, grown or not.
ProcessingDescriptor* vh_new_value_descriptor_kind8(void* object, int32_t length,
                                                    RecordErrorHandler handler);

// The kind-8 descriptor of a file's record object on the context's side: the one made for the
// (object, count) pair already, else a new one (buffer grown by its evaluation) to which the
// object's record attaches its value, entered in the context's descriptor map.
ProcessingDescriptor* vh_get_record_object_descriptor(ProcessingContext* context, void* object,
                                                      int32_t count);

// Kind 9 (the value with a NUL): slot 1 the input, slot 0 a buffer of length + 1, slot 2 its size.
ProcessingDescriptor* vh_new_value_descriptor_kind9(ProcessingDescriptor* input, int32_t length,
                                                    RecordErrorHandler handler);

// Kind 11 (edited numeric from a numeric text): slot 0 the input, slots 1 and 2 the integer and
// fraction digits, slot 3 the grouping word (0), slot 4 a buffer of the length, slot 5 a work
// buffer of workLength.
ProcessingDescriptor* vh_new_value_descriptor_kind11(ProcessingDescriptor* input,
                                                     int32_t integerDigits, int32_t fractionDigits,
                                                     int32_t length, int32_t workLength,
                                                     RecordErrorHandler handler);

// Kind 12 (numeric text of a numeric value, by the routine): slot 0 the input, slot 1 a work
// buffer of workLength + 1, slot 2 workLength, slot 3 the scale, slot 4 resultLength, slot 5 a
// result buffer of resultLength, slot 6 the pad-source word, slot 7 a pad buffer of workLength
// (when padding is asked).
ProcessingDescriptor* vh_new_value_descriptor_kind12(ProcessingDescriptor* input, void* routine,
                                                     int32_t workLength, int32_t resultLength,
                                                     int32_t scale, int32_t padSource,
                                                     RecordErrorHandler handler);

// Kind 13 (the value through a text routine: a character-set translation, a date formatter, a
// mask program): slot 0 the routine's argument, slot 1 the input, slot 2 the length, slot 3 a
// work buffer of the length; routine, record-error handler and the caller's pad text set, the pad
// byte taken over from the input.
ProcessingDescriptor* vh_new_value_descriptor_kind13(ProcessingDescriptor* input, void* routine,
                                                     int32_t length, void* argument,
                                                     RecordErrorHandler handler,
                                                     const PadText& padText);

// Kind 14 (a numeric text of a field held with two values): slot 0 a buffer of the length plus
// the locale's decimal-point length, slot 1 the input, slot 2 the length, slot 3 0, slots 4 and 5
// the two values. Its record-error handler is the engine's default one.
ProcessingDescriptor* vh_new_value_descriptor_kind14(ProcessingDescriptor* input, int32_t length,
                                                     int64_t firstValue, int64_t secondValue);

// Kind 16 (sign and digits formatted as an edited numeric): slot 0 the input, slot 1 the length,
// slot 2 the integer digits, slot 3 a buffer of the length; the routine member set.
ProcessingDescriptor* vh_new_value_descriptor_kind16(ProcessingDescriptor* input,
                                                     int32_t integerDigits, int32_t length,
                                                     void* routine);

// Kind 20 (a numeric value converted through an edited numeric): slots 0 and 1 the routines into
// and out of the edited numeric (none: the text is the value), slot 2 a text buffer of
// textLength, slot 3 textLength, slot 4 the node's scale, slot 5 a target buffer of the length,
// slot 6 the pad-source word, slot 7 the source length, slot 8 a pad buffer of the source length
// (when padding is asked), slot 9 the source scale, slot 10 the input.
ProcessingDescriptor* vh_new_value_descriptor_kind20(ProcessingDescriptor* input, void* first,
                                                     void* second, int32_t textLength,
                                                     int32_t length, int32_t scale,
                                                     int32_t padSource, int32_t sourceLength,
                                                     int32_t sourceScale,
                                                     RecordErrorHandler handler);

// Kind 22 (the occurrences of a repeated value): slot 0 the input, slot 1 the work block a file
// object puts there (a general-area block, copied per worker), slot 3 the block the occurrences
// are copied out into (made on first use, copied per worker) and slot 2 its size, slot 7 the
// repeat count.
constexpr int kOccurrencesSlotWork = 1;
constexpr int kOccurrencesSlotCopySize = 2;
constexpr int kOccurrencesSlotCopy = 3;
ProcessingDescriptor* vh_new_value_descriptor_kind22(ProcessingDescriptor* input,
                                                     RecordErrorHandler handler);

// Kind 23 (a sub-field extracted by a regular expression): slot 0 the input, slot 1 the compiled
// expression, slots 2 and 3 the text and length a value that does not match takes (none), slot 4
// a work buffer of workLength, slot 5 the extraction object (a general-area block or none). A
// worker's copy has its own copy of the expression (through the expression's clone operation,
// released when the copy is deleted), of the work buffer and of the extraction object.
constexpr int kRegexSlotWork = 4;
constexpr int kRegexSlotExtraction = 5;
ProcessingDescriptor* vh_new_value_descriptor_kind23(ProcessingDescriptor* input,
                                                     vhregex* expression, int32_t workLength,
                                                     void* extraction,
                                                     RecordErrorHandler handler);

// Kind 26 (a part of the value): slot 0 the input, slot 1 the start, slot 2 the length.
ProcessingDescriptor* vh_new_value_descriptor_kind26(ProcessingDescriptor* input, int32_t start,
                                                     int32_t length, RecordErrorHandler handler);
