// Merging the value records of two neighbouring reformat steps, so that two pieces of a record
// that lie next to each other are copied in one step, and the lengths of a value record for the
// description of converted fields.
//
// Pieces of the record (kinds 7 and 21) merge when the first ends where the second begins,
// both are whole (no bit positions, no partial start or end) and the record-processing control
// allows it; the merged piece runs from the first's start to the second's end as character
// data. Values of the code base (kind 25) merge when the input's record descriptor can span
// them.
#pragma once

#include <cstdint>

class RecordDescriptor;
struct ProcessingDescriptor;

// What the reformat set-up knows of its input.
struct IntFieldMergeContext {
  RecordDescriptor* descriptor = nullptr;  // the input's, null when it has none
  std::int32_t contextWord = 0;            // carried by new piece records
  std::int32_t mergingAllowed = 1;         // the record-processing control's word
};

// The merged value record of two steps' records, or null when they do not merge.
ProcessingDescriptor* vhintfieldinfo_merge(ProcessingDescriptor* first,
                                           ProcessingDescriptor* second,
                                           std::int32_t firstOption, std::int32_t secondOption,
                                           std::int32_t mergeFlag,
                                           const IntFieldMergeContext* context);

// True unless the record is a code-base value (kind 25) without a place of its own in the
// record.
bool vhintfieldinfo_has_own_extent(const ProcessingDescriptor* record);

// The lengths of a plain field (kind 0) or a code-base value (kind 25): *answered 1 when the
// place is known, its first word and count, and the length and maximum length (bits for a bit
// value, whose count then grows by one; bytes otherwise; a maximum only for a variable format).
// Another kind is an internal error.
void vhintfieldinfo_get_lengths(const ProcessingDescriptor* record, std::int32_t* answered,
                                std::int32_t* first, std::int32_t* count, std::int32_t* length,
                                std::int32_t* maximum);

// The index of the first full stop in a counted text, or its length when it has none.
std::int32_t vhintfieldinfo_first_stop(const char* text, std::int32_t length);
