// Record comparison by keys: the key description list as the sort core reads it, the comparison
// context of an invocation or of one record set, and the reference comparison every ordering
// decision of the sort and merge rests on.
//
// Records are given by their data addresses; every key part's offset counts from there. A
// variable record's length is the 16-bit big-endian number stored lengthPrefixDistance bytes
// before the data address. The in-memory sort, the merge loops and the concatenation analysis
// must all order records exactly as vh_compare_records_by_keys does.
#pragma once

#include <cstdint>

struct DistributionSortState;

// One key address table entry: the data address of a stored record (8 bytes).
using KeyAddress = unsigned char*;

// A comparison routine of the routine kinds (18, 20, 22, 26): (value 1, value 2, address of
// length 1, address of length 2, address of the part's parameter slot) -> -1, 0 or 1.
using KeyCompareRoutine = int (*)(const unsigned char* value1, const unsigned char* value2,
                                  const int32_t* length1, const int32_t* length2,
                                  void** parameterSlot);

// Key-part kinds that the sort core knows.
enum KeyPartKind : int16_t {
  kKeyBytes = 0,            // fixed unsigned bytes
  kKeyPacked = 1,           // packed decimal (vhcmppdd)
  kKeySignedByte = 2,       // one signed byte
  kKeyUnsignedByte = 7,     // one unsigned byte
  kKeyBytesToEnd = 17,      // bytes up to the record's end, pad rule
  kKeyRoutineToEnd = 18,    // bytes up to the record's end, part routine
  kKeyLocated32 = 19,       // 32-bit locator, pad rule
  kKeyRoutine32 = 20,       // 32-bit locator, part routine
  kKeyLocated16 = 21,       // 16-bit locator, pad rule
  kKeyRoutine16 = 22,       // 16-bit locator, part routine
  kKeyLengthFirst32 = 23,   // 32-bit locator, shorter first
  kKeyLengthFirst16 = 24,   // 16-bit locator, shorter first
  kKeyBits = 25,            // bit string (vh_compare_bits)
  kKeyRoutineFixed = 26,    // fixed within the record, part routine
};

// One part of a key, in key order.
struct KeyPart {
  int16_t kind;
  int16_t descending;           // non-zero: descending
  int32_t offset;               // where the part (or its locator) begins, from the data address
  int32_t length;               // bytes; for located kinds a mask: -1 for 21/22, 0 for 24
  int32_t nullIndicatorKind;    // 0 none; not read by the comparison
  int32_t nullIndicatorOffset;  // offset of the one-byte null indicator; 0 = none
  KeyCompareRoutine routine;    // routine kinds 18, 20, 22, 26
  void* workArea;               // the routine's private work area
  void* parameter;              // parameter slot: collating table, work area or bit parameter
};

// The key description list of a task.
struct KeyDescList {
  uint8_t padByte;            // stands for the missing tail of the shorter value
  int16_t partCount;
  int16_t hiddenPartCount;    // trailing parts that only make the order stable
  int32_t nullablePartCount;  // parts with a null indicator
  KeyPart* parts;
};

// What a comparison needs besides the two records: one per invocation, one per record set
// (vh_new_key_work_context) and one copy per merge.
struct KeyCompareContext {
  KeyDescList* keys;
  int32_t lengthPrefixDistance;  // record length lies this many bytes before the data address
  int32_t lengthAdjustment;      // added to that length when counting bytes to the record's end
  int32_t mergeRecordLength;     // set by the merge-control set-up; not read by the comparison
  int32_t fixedLength;           // non-zero: every record has one length
  int32_t distributionPlanned;   // 1: the memory plan reserved the distribution sort's tables
  DistributionSortState* dsort;  // the distribution sort state in use
  void* keyTableMutex;           // guards the numeric-text option update (a std::mutex)
};

// Message 70 (USCMP): a part's comparison routine returned other than -1, 0 or 1.
constexpr int kMsgUserCompareInvalid = 70;

// Compares two records part by part over the first partCount - hiddenPartCount parts: negative
// when record 1 orders first, 0 when equal, positive otherwise. A routine answer other than -1,
// 0 or 1 raises message 70 at severity 1024 (never returns).
int32_t vh_compare_records_by_keys(const unsigned char* record1, const unsigned char* record2,
                                   const KeyCompareContext* context);

// A per-record-set copy of the invocation's comparison context, with private work areas for the
// parts whose routines keep state.
KeyCompareContext* vh_new_key_work_context();

// 1 when the key list leads with a multi-byte string-like part, else 0.
int vh_key_list_leads_with_string(const KeyDescList* keys);
