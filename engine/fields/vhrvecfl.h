// Values of the shared code base in engine evaluations: a code-base value (a ValueDescriptor)
// wrapped in an engine value record of kind 25 is extracted from the current record through its
// record descriptor's extractValue, answered from the record's result cache when the same value
// was extracted for this record before.
//
// A kind-25 record's slots: the value, its work buffer and that buffer's length (grown only when
// extractValue asks for more, kept between records), the default bytes and length used when the
// value is missing (length 0: none), and the cache's per-entry copy of the extraction's
// description. Its null indication is a NullIndicationSpec (NullIndication.h).
#pragma once

#include <cstdint>

class ProcessedRecordInformation;
class ValueDescriptor;
struct ProcessingDescriptor;
struct RecordInstance;
struct ValueEvaluationState;
struct ValueResultFormat;

constexpr int kCodeValueSlotValue = 0;
constexpr int kCodeValueSlotWork = 1;
constexpr int kCodeValueSlotWorkLength = 2;
constexpr int kCodeValueSlotDefault = 3;
constexpr int kCodeValueSlotDefaultLength = 4;

// The description of an extracted value beside its bytes.
struct ExtractedValueInfo {
  int32_t delimited;            // 1: the value spans separators
  int32_t mergeWhitespace;      // 1 unless the input is blank-separated
  const uint8_t* separator;
  int32_t separatorLength;
  void* scanner;
  int32_t layoutWord;
  const uint8_t* blanks;
  int32_t bytesPerCharacter;
  int32_t enclosingDefined;
  int32_t enclosingDescription[3];
  int32_t enclosed;
  const uint8_t* opening;
  int32_t zero1;
  const uint8_t* closing;
  int32_t zero2[2];
  int32_t lastIndex;            // length - 1
  int32_t enclosingWidth;       // 1
  int32_t doubledClosings;
  int32_t nullIndicatorOffset;  // -1 none
  int32_t missing;              // 1: the value is missing
  int32_t last;                 // -1 before each extraction
};

// Clears an ExtractedValueInfo for an extraction.
void extractedvalueinfo_reset(ExtractedValueInfo* info);

// Null codes of an extraction.
constexpr int32_t kExtractNotNull = 0;
constexpr int32_t kExtractNull = 4;

// Extracts a kind-25 value from the current record through the record's result cache: the value
// record becomes the value under evaluation; a value whose cache slot is set for this record is
// answered from the stored result (extractValue is not called), otherwise it is computed and
// stored. Outputs: the bytes and length, the bit offset + 1, the missing-field count, the
// description and the null code (0 or 4). A missing value with a default gives the default and
// missing flag 0. Returns the missing flag.
int32_t vhrvecfl_extract_value(ProcessingDescriptor* value, RecordInstance* record,
                               ValueEvaluationState* state, const unsigned char** data,
                               int32_t* length, int32_t* bitOffsetPlusOne,
                               int32_t* missingCount, ExtractedValueInfo* extracted,
                               int32_t* nullCode);

// The same extraction, never cached, without setting the value under evaluation.
int32_t vhrvecfl_evaluate_value(ProcessingDescriptor* value, RecordInstance* record,
                                ValueEvaluationState* state, const unsigned char** data,
                                int32_t* length, int32_t* bitOffsetPlusOne,
                                int32_t* missingCount, ExtractedValueInfo* extracted,
                                int32_t* nullCode);

// Value extraction's form (vhrvfld): the value, its length, result format and value state (0
// valid, 4 null); a missing value without a default is an empty value marked short. described,
// when given, receives the extraction's description.
void vhrvecfl_evaluate_value(ProcessingDescriptor* value, RecordInstance* record,
                             ValueEvaluationState* state, const unsigned char** data,
                             int32_t* length, ValueResultFormat* format, int32_t* valueState,
                             ExtractedValueInfo* described = nullptr);

// A new kind-25 engine value record for a code-base value (the record does not own the value
// given; clones own theirs): cleared null indication, the data type and encoding descriptor of
// the value's format, the clone and release callbacks below, the default error callback.
ProcessingDescriptor* valuerecord_from_function_value(const ValueDescriptor* value);

// Sets the bytes a kind-25 record gives when its value is missing (copied).
void valuerecord_set_default(ProcessingDescriptor* value, const unsigned char* bytes,
                             int32_t length);

// The clone callback: a worker's copy with its own clone of the value (registered with the
// invocation's object collector), its own work buffer and a copy of the null indication.
ProcessingDescriptor* codebasevalue_clone_record(ProcessingDescriptor* value);
// The release callback: frees a clone's work buffer, value and null indication, then the copy.
void codebasevalue_release_record(ProcessingDescriptor* value);

// Registers a ProcessedRecordInformation with the invocation's object collector, which deletes it
// at tear-down.
void processedrecordinformation_collect(ProcessedRecordInformation* information);
