// Comparison of two whole records by the run's sort keys, as the merge uses it to tell whether
// sorted strings overlap and to keep its inputs in key order, and the small record services that
// live beside it: the product of two packed decimals, the
// operator's choice when sortwork runs out and the small integer conversion steps. (The repeat
// limit of message families is vhmsg_issue_limited in vhrtsvc.h.)
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

// The user compare routine of key types 18, 20, 22 and 26: -1, 0 or 1.
using RecordKeyCompareRoutine = int (*)(const void* a, int32_t aLength, const void* b,
                                        int32_t bLength, void* data);

// One key of the comparison.
struct RecordCompareKey {
  int16_t type;            // 0 bytes, 1 packed, 2 signed byte, 7 unsigned byte, 17 variable
                           // character, 18/26 user, 19/21 located character, 20/22 located user,
                           // 23/24 located length-first bytes, 25 bits
  int16_t descending;
  int32_t offset;
  int32_t length;          // bytes (bits for type 25)
  int32_t nullOffset;      // 0: no null indicator
  RecordKeyCompareRoutine compare;
  void* compareData;
};

// The key list the comparison reads (made by the key set-up, held by the invocation).
struct RecordCompareKeys {
  int32_t count;
  uint8_t padByte;
  RecordCompareKey* keys;
  int32_t lengthPosition;  // bytes before a record's data where its 2-byte length lies
  int32_t lengthAdjust;    // added to that length
  int32_t fixedLengths;    // user-compared keys: 1 fixed, 0 variable as type 17
};

// The calling invocation's key list, or none; and its setter.
RecordCompareKeys* vh_record_compare_keys();
void vh_set_record_compare_keys(RecordCompareKeys* keys);

// Compares two records (their data addresses) by the invocation's key list, key by key: -1, 0
// or 1. A user routine answering anything else raises 70 (severity 1024).
int vh_compare_records(const void* a, const void* b);

// The comparison over an explicit key list (what vh_compare_records runs).
int vh_compare_records_by(const RecordCompareKeys* keys, const void* a, const void* b);

// The product of two packed decimals written as a packed decimal of resultLength bytes; the
// status of the final conversion (42, or 73 when the product does not fit).
void vh_packed_product(const void* a, int32_t aLength, const void* b, int32_t bLength,
                       void* result, int32_t resultLength, int* status);

// Asks the operator whether the sort should go on as a tag sort (7) or a record sort (6) when
// sortwork ran out, tells which one it does and returns the answer.
int vh_sortwork_full_prompt();

// Small conversion steps of the record modules: 42, or the failing step's status (raised
// resumably when the status record asks).
int vh_uint8_to_text(const void* source, int32_t sourceLength, void* target,
                     int32_t targetLength, ConversionStatus* status);
int vh_int32_to_int16(const void* source, int32_t sourceLength, void* target,
                      int32_t targetLength, ConversionStatus* status);
int vh_text_to_byte(const void* source, int32_t sourceLength, void* target,
                    int32_t targetLength, ConversionStatus* status);
int vh_uint16_to_int32(const void* source, int32_t sourceLength, void* target,
                       int32_t targetLength, ConversionStatus* status);

// Whether x is a 4-byte integer: outside the int32 range *value is INT32_MIN and the answer 0;
// else *value is x truncated and the answer 1 when that equals x.
int vh_double_is_int32(double x, int32_t* value);

// 1 for the data types a collating sequence may attach to (0 and 12).
int vh_collating_type_ok(int32_t dataType);

// Sets a positional key's start; a start of 0 or less gives 128 (severity 32) when asked and 0.
int vh_set_positional_key_start(int32_t* keyStart, int report, int32_t start);

// The entry of an interface that no longer exists: an internal error.
[[noreturn]] void vholdci();

// Whether the operator may be asked to free space on a full file system: never.
int vh_may_ask_for_space();

// Clears a positional position part of a record-layout field to its first state: sub-kind 1
// (positional), level 1, data type 12 (undefined), digits and decimals -1, encoding 9.
struct PositionPart;
void vh_init_position_part(PositionPart* part);

// Task texts read from a file may come scrambled: when the first line is a marker line (it
// starts with "~#"), the marker is blanked and every line up to the next marker line is turned
// back with the text unscrambler (its closing NUL and a carriage return before it removed; a
// line that comes back empty is dropped). At the closing marker the lines turned back, behind one
// empty line, replace the list; without one the list stays as read. A line the unscrambler
// cannot read is kept as read.
struct TextLineBuffer;
void vh_unscramble_lines(TextLineBuffer** lines);
