// Extended records: values the engine works with per record that are not fields of the input
// record (summary, hierarchy and period values, a subcube identifier, the keys of an aggregation
// path) get a place in a code-base record by wrapping the input's record descriptor in an
// extended set-of-values record descriptor whose own values are read from memory locations. For
// every record the engine evaluates the values, points the locations at the results and builds
// the extended record from the input record and the located values.
//
// Everything made here belongs to the invocation's object collector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/Generic/Utilities/Cloneable.h"

class ProcessedRecordInformation;
struct FieldDefinition;
class RecordDescriptor;
class ValueDescriptor;
class ValueFormatConverter;
class ValueId;
struct NewFieldValue;
struct ProcessingDescriptor;
struct RecordInstance;
struct ValueEvaluationState;

// n memory locations {value bytes, length}, all none and 0 when made.
class MemoryLocationArray : public Cloneable {
 public:
  struct Location {
    const unsigned char* data;
    int32_t length;
  };
  explicit MemoryLocationArray(int32_t count)
      : entries_(static_cast<size_t>(count > 0 ? count : 0), Location{nullptr, 0}) {}
  Cloneable* clone() const override { return new MemoryLocationArray(*this); }
  int32_t size() const { return static_cast<int32_t>(entries_.size()); }
  Location& at(int32_t index) { return entries_[static_cast<size_t>(index)]; }
  const Location& at(int32_t index) const { return entries_[static_cast<size_t>(index)]; }

 private:
  MemoryLocationArray(const MemoryLocationArray&) = default;
  std::vector<Location> entries_;
};

// The extended values of an input: its extended descriptor, the n values' locations,
// converters (none: written as located), statuses and engine value records (none for a value
// whose location others set), the buffer built records go to, and the build's own table of the
// located values (made with the set, so that building a record allocates nothing).
struct ExtendedValueSet {
  RecordDescriptor* descriptor;
  int32_t count;
  unsigned char* recordBuffer;
  int32_t bufferLength;
  MemoryLocationArray* locations;
  ValueFormatConverter** converters;
  uint32_t* statuses;
  ProcessingDescriptor** valueRecords;
  NewFieldValue* buildValues;
};

// What the needed length of a built record says beyond its length.
constexpr int32_t kExtendedRecordTooLong = 65536;  // more than 65535 bytes
constexpr int32_t kExtendedRoomTooSmall = 65535;    // the room given was too small

// An extended set-of-values descriptor over the base descriptor, registered.
RecordDescriptor* vhextendedvalue_new_descriptor(RecordDescriptor* base);
// A set of count values over the extended descriptor: locations, converters, statuses and value
// records made (registered or from the invocation's memory), no buffer yet.
ExtendedValueSet* vhextendedvalue_new_set(RecordDescriptor* descriptor, int32_t count);
// Gives the set a record buffer of the length (from the invocation's memory).
void vhextendedvalue_set_buffer(ExtendedValueSet* set, int32_t length);
// Calls the action with every value record that is not none and its index, in index order.
void vhextendedvalue_for_each_value(ExtendedValueSet* set,
                                    void (*action)(ProcessingDescriptor* value, int32_t index,
                                                   void* context),
                                    void* context);
// Evaluates every value that has a value record for the current record and points its location
// at the result (a value that starts inside a byte takes its whole bytes).
void vhextendedvalue_locate_values(ExtendedValueSet* set, RecordInstance* record,
                                   ValueEvaluationState* state);
// Builds the extended record of the input record and the located values into output (room
// bytes): answers the build's flags (1 the room was too small, 2 the record would pass 65535
// bytes); *needed is the built length, kExtendedRoomTooSmall with flag 1 alone, or
// kExtendedRecordTooLong with flag 2.
uint32_t vhextendedvalue_build_record(ExtendedValueSet* set, const unsigned char* input,
                                      int32_t length, unsigned char* output, int32_t room,
                                      int32_t* needed);
// The value of the whole embedded base record (its id is a CorvanelBaseRecordId, set here).
ValueDescriptor* vhextendedvalue_base_record_value(RecordDescriptor* descriptor);
// The value's bytes and length in the record, extracted without a work buffer; false when the
// record does not hold it.
bool vhextendedvalue_extract(const unsigned char** value, int32_t* valueLength,
                             const ValueDescriptor* descriptor,
                             const ProcessedRecordInformation* information,
                             const unsigned char* record, int32_t length);

// A new custom value id of the number (registered): the reference by which an extended value the
// engine numbers itself is looked up in an extended descriptor.
const ValueId* vhextendedvalue_custom_value(int32_t number);

// The reference of the subcube identifier (custom value 1), made on the first call for the slot
// (the record-processing control's) and kept in it.
const ValueId* vhextendedvalue_subcube_value(const ValueId** slot);

// The keys of an aggregation path as an extended record: up to three leading values of given byte
// lengths (0 or less: the value is absent) and shortCount 2-byte values, each a text value under
// a custom value id numbered from 0 in that order; the base record, named by a
// CorvanelBaseRecordId, takes the set's last slot.
struct ExtendedPathKeys {
  int32_t leadingLengths[3];
  int32_t shortCount;
  int32_t valueCount;          // the leading values present and the 2-byte values
  ExtendedValueSet* set;       // valueCount + 1 locations
  ProcessedRecordInformation* information;  // reads key records (registered)
  const ValueDescriptor** values;           // the valueCount values and the base record
};

// The path's extended descriptor over base, its locations and values. Registered or from the
// invocation's memory.
ExtendedPathKeys* vhextendedvalue_build_path_keys(RecordDescriptor* base,
                                                  const int32_t leadingLengths[3],
                                                  int32_t shortCount);
// Points the locations at the leading values (an absent one is not read) and the 2-byte values
// and builds the key record, with an empty base record, into output (room bytes): answers the
// build's flags and *needed as vhextendedvalue_build_record.
uint32_t vhextendedvalue_set_path_keys(ExtendedPathKeys* keys,
                                       const unsigned char* const leading[3],
                                       const uint16_t* shorts, unsigned char* output,
                                       int32_t room, int32_t* needed);
// Reads a key record back: the locations point into it; leading[i] is the i-th leading value
// (none when absent), the 2-byte values are copied to shorts, and *base and *baseLength give the
// last location (the base record; none and 0 when it is empty). False when the record does not
// hold one of the key values.
bool vhextendedvalue_get_path_keys(ExtendedPathKeys* keys, const unsigned char* record,
                                   int32_t length, const unsigned char* leading[3],
                                   uint16_t* shorts, const unsigned char** base,
                                   int32_t* baseLength);

// One entry of a list of items whose values an extended record carries (summary, aggregation,
// group-by-period or header fields): its field, whether the list leaves it out, and its own flag
// (in a grouped list of kind 2 only the flagged entries count). A field takes two value slots
// when it has an external null indicator (the indicator and the field) and one otherwise.
struct ExtendedValueItem {
  FieldDefinition* field;
  int32_t skipped;
  int32_t flag;
  ExtendedValueItem* next;
};

// The value slots of the entries of a field list that are not skipped; 0 when the first entry
// has no field.
int32_t vhextendedvalue_count_fields(const ExtendedValueItem* list);
// Whether an entry of a grouped list of the kind counts: its field is no record-layout field
// (kind 2), and in a list of kind 2 its own flag is set.
bool vhextendedvalue_entry_counts(const ExtendedValueItem* entry, int32_t listKind);
// The value slots of the entries of a grouped list that count.
int32_t vhextendedvalue_count_grouped(const ExtendedValueItem* list, int32_t listKind);
// The value slots of the entries of a header field list whose field is no record-layout field.
int32_t vhextendedvalue_count_header_fields(const ExtendedValueItem* list);
bool vhextendedvalue_has_header_fields(const ExtendedValueItem* list);

// What an input's extended values are made of: the task's lists of items (none for a list the
// task does not have) and the record-processing control's words. A summary item takes part when
// it is not skipped (none does in a list whose first entry has no field: a summary without
// fields); a group-by-period item when it counts in a grouped list of kind 2 (its field
// flagged), an aggregation item when it counts in one of kind 1 (vhextendedvalue_entry_counts).
struct ExtendedValueRequest {
  const ExtendedValueItem* periodItems;
  const ExtendedValueItem* summaryItems;
  const ExtendedValueItem* aggregationItems;
  int32_t subcubeRequested;  // the control asks for the subcube identifier
  int32_t outputSummary;     // the control's output-summary word: periods without a summary list
};

constexpr int32_t kExtendedPeriodListKind = 2;
constexpr int32_t kExtendedAggregationListKind = 1;

// Whether the input needs an extended value set: the subcube request; with a summary list a
// taking-part item in it or in the aggregation list; with the output-summary word a taking-part
// period item (a summary list beside that word is an internal error); the caller's flag always.
bool vhextendedvalue_is_needed(const ExtendedValueRequest* request, int32_t callerFlag);

// How the record-processing set-up hands over a field's values: its value id, the id of the base
// field it is defined on (none otherwise), its data type, format and length, and its processing
// value; for a field with an external null indication also the indicator's id and value.
struct ExtendedFieldValues {
  const ValueId* id;
  const ValueId* baseId;
  int32_t dataType;
  const void* formatSettings;
  int32_t length;
  ProcessingDescriptor* value;
  const ValueId* indicatorId;
  ProcessingDescriptor* indicator;
};
// Fills *values for the field; false when the field cannot be given (the set is not made).
using ExtendedFieldLookup = bool (*)(FieldDefinition* field, ExtendedFieldValues* values,
                                     void* context);

// The set over the extended descriptor: the period items' values, the summary items', the
// aggregation items' (each field's null indicator first when it has one), the subcube
// identifier when requested (custom value 1, a 2-byte signed integer located at a constant 0
// until the aggregation points it at the record's subcube number, no value record), and with
// recordNumber a last slot the set-up fills with the record-number value. A field defined on a
// base field makes the base's id an alias of its own. None when there are no values, or when the
// lookup refuses a field.
ExtendedValueSet* vhextendedvalue_build_set(RecordDescriptor* descriptor,
                                            const ExtendedValueRequest* request,
                                            int32_t recordNumber, ExtendedFieldLookup lookup,
                                            void* context);

// The byte at which the subcube identifier stands in the records the extended descriptor builds
// (the first word of its lengths); -1 when the descriptor has no subcube identifier or it has no
// fixed place.
int32_t vhextendedvalue_subcube_position(RecordDescriptor* descriptor);
