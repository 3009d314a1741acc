// Constructors of the value descriptors that sit between a record's field and the value a key,
// condition or output uses: each puts its input descriptor in the child slot of its kind, owns the
// work buffers it is given (copied for every worker) and installs the clone and delete callbacks.
// Slots are 0-based; "buffer" slots hold general-area blocks of the stated length.
#pragma once

#include <cstdint>

#include "engine/definitions/ProcessingDescriptor.h"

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

// Kind 9 (the value with a NUL): slot 1 the input, slot 0 a buffer of length + 1, slot 2 its size.
ProcessingDescriptor* vh_new_value_descriptor_kind9(ProcessingDescriptor* input, int32_t length,
                                                    RecordErrorHandler handler);

// Kind 26 (a part of the value): slot 0 the input, slot 1 the start, slot 2 the length.
ProcessingDescriptor* vh_new_value_descriptor_kind26(ProcessingDescriptor* input, int32_t start,
                                                     int32_t length, RecordErrorHandler handler);
