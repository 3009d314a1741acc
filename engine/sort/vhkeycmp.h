// Record comparison by keys: the key description list as the sort core reads it, the comparison
// context of an invocation or of one record set, and the reference comparison every ordering
// decision of the sort and merge rests on.
//
// Records are given by their data addresses; every key part's offset counts from there. A
// variable record's length is the 16-bit big-endian number stored lengthPrefixDistance bytes
// before the data address. The in-memory sort, the merge loops and the concatenation analysis
// must all order records exactly as vh_compare_records_by_keys does.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

struct DistributionSortState;
struct KeyAreaCopy;
struct KeyGroupCompare;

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
  int32_t nullIndicatorKind;    // 0 none; else the part has a null indicator
  int32_t nullIndicatorOffset;  // offset of its one-byte indicator (0 null), the record's first
                                // byte included
  // Non-zero: a part of no bytes that orders records by their data addresses (the hidden part of
  // records sorted where a mapping of their input files holds them, in input order).
  int32_t byAddress;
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
  // Values the key set-up copies into the key before they are compared (vhkeyarea.h): none, or
  // copyCount of them; their parts compare the copies once the run has planned its key area.
  const KeyAreaCopy* copies;
  int32_t copyCount;
  // Records of a task whose groups (its /INCLUDE groups before the targets) sort by keys of
  // their own or reformat their records: each stored record carries its group's number in the
  // key area; none otherwise.
  KeyGroupCompare* groups;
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
  void* scratchBuffer;           // the in-memory comparison's scratch block (memory plan's)
  // A record set's own copy of the run's group compare where the groups' parts keep work areas
  // (vh_key_context_own_groups); none otherwise.
  KeyGroupCompare* ownGroups;
};

// The groups of a run's records. With several key sets (a group with keys of its own) the run's
// key is a single part over the group number, compared by vh_compare_key_groups: records of
// different groups order by their group numbers, records of one group by that group's parts
// (the task's keys for a group without keys of its own). The key area plan (vhkeyarea.h) places
// the number and gives each group's context the run's record form.
struct KeyGroupCompare {
  int32_t groupCount;
  int32_t numberOffset;         // the group number's offset from the data address
  KeyCompareContext* groups;    // per group number its key set (none for an omit group); none
                                // with a single key set
};

// The compare routine of the group-number part (parameter: its KeyGroupCompare); the values are
// the two records' group numbers.
int vh_compare_key_groups(const unsigned char* value1, const unsigned char* value2,
                          const int32_t* length1, const int32_t* length2, void** parameterSlot);

// Message 70 (USCMP): a part's comparison routine returned other than -1, 0 or 1.
constexpr int kMsgUserCompareInvalid = 70;

// Compares two records part by part over the first partCount - hiddenPartCount parts: negative
// when record 1 orders first, 0 when equal, positive otherwise. A routine answer other than -1,
// 0 or 1 raises message 70 at severity 1024 (never returns).
int32_t vh_compare_records_by_keys(const unsigned char* record1, const unsigned char* record2,
                                   const KeyCompareContext* context);

// A record set's comparison context shell: a zeroed context, list header and as many zeroed parts
// as the invocation's list has, where parts compared by a numeric-text or Unicode routine get a
// private work area (their parameter slot points at it). The refresh before each sort fills the
// rest from the invocation's context.
KeyCompareContext* vh_new_key_work_context();

// True for a routine that reads a work area of its own per record set (numeric text, Unicode).
bool vh_key_routine_needs_work_area(KeyCompareRoutine routine);

// 1 when the key list leads with a multi-byte string-like part, else 0.
int vh_key_list_leads_with_string(const KeyDescList* keys);

// The numeric-text option of one key: the key part it retunes (-1 none) and its level 0-3.
struct NumericTextKey {
  int32_t partIndex;
  int32_t level;
};

// A list of such keys.
struct NumericTextKeyList {
  int32_t count;
  const NumericTextKey* keys;
};

// Applies the numeric-text option of every key of the two lists (either may be null) to the
// parts of the context's key list, under the context's key table mutex. Called each time a record
// set has been filled, before it is sorted. A part index at or above the part count is internal
// error "VHSETENO" 1.
void vhseteno(const NumericTextKeyList* first, const NumericTextKeyList* second,
              KeyCompareContext* context);

// Sets one part's kind and routine from the key's level, unless the level the part's work area
// (a NumericTextWorkArea) remembers is lower: levels 0 and 1 the edited-number routine (kind 20,
// or 22 for 16-bit locators), 2 the normalised-number routine (20 or 22), 3 length first (23 or
// 24). A level outside 0-3 is internal error "vhsetOneEnKeyOptInfo" 1.
void vhsetOneEnKeyOptInfo(const NumericTextKey* key, KeyPart* part);

// --- The part rules, shared by vh_compare_records_by_keys and the class-1 sort and merge paths ---

// Unsigned comparison of n bytes, eight at a time as big-endian words: negative, 0 or positive
// as memcmp, but inline, which short keys need.
inline int vh_key_bytes_compare(const unsigned char* x, const unsigned char* y, size_t n) {
  for (; n >= 8; n -= 8, x += 8, y += 8) {
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, x, 8);
    std::memcpy(&b, y, 8);
    if (a != b) {
      if constexpr (std::endian::native == std::endian::little) {
        a = __builtin_bswap64(a);
        b = __builtin_bswap64(b);
      }
      return a < b ? -1 : 1;
    }
  }
  if (n >= 4) {
    uint32_t a;
    uint32_t b;
    std::memcpy(&a, x, 4);
    std::memcpy(&b, y, 4);
    if (a != b) {
      if constexpr (std::endian::native == std::endian::little) {
        a = __builtin_bswap32(a);
        b = __builtin_bswap32(b);
      }
      return a < b ? -1 : 1;
    }
    n -= 4;
    x += 4;
    y += 4;
  }
  for (; n > 0; --n, ++x, ++y)
    if (*x != *y) return static_cast<int>(*x) - static_cast<int>(*y);
  return 0;
}

// The order of a part by address: the record at the lower address first.
inline int vh_key_address_compare(const unsigned char* a, const unsigned char* b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Parts from..to - 1 of a key whose parts are all plain unsigned bytes at their offsets, each
// negated when descending: the first that differs decides. A part by address (of no bytes)
// decides by the records' addresses.
inline int vh_compare_byte_parts(const unsigned char* a, const unsigned char* b,
                                 const KeyPart* parts, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) {
    const KeyPart& p = parts[i];
    const int r = vh_key_bytes_compare(a + p.offset, b + p.offset, static_cast<size_t>(p.length));
    if (r != 0) return p.descending != 0 ? -r : r;
    if (p.byAddress != 0) return vh_key_address_compare(a, b);
  }
  return 0;
}

// Bytes of a part of kinds 17, 18 and 26 that a record holds: its length (the 16-bit big-endian
// number before the data address) + length adjustment - length-prefix distance - offset, clamped
// to 0 and to the part's length.
inline int32_t vh_key_bytes_to_end(const unsigned char* record, const KeyPart* part,
                                   const KeyCompareContext* context) {
  const unsigned char* prefix = record - context->lengthPrefixDistance;
  int32_t n = ((static_cast<int32_t>(prefix[0]) << 8) | prefix[1]) + context->lengthAdjustment -
              context->lengthPrefixDistance - part->offset;
  if (n < 0) return 0;
  return n > part->length ? part->length : n;
}

// Unsigned bytes over the shorter value, then the longer value's remaining bytes against the pad
// byte: the first that differs decides; all equal to the pad byte gives 0.
inline int vh_key_compare_padded(const unsigned char* v1, int32_t l1, const unsigned char* v2,
                                 int32_t l2, unsigned char pad) {
  int32_t n = l1 < l2 ? l1 : l2;
  int r = vh_key_bytes_compare(v1, v2, static_cast<size_t>(n));
  if (r != 0) return r;
  for (int32_t k = n; k < l1; ++k)
    if (v1[k] != pad) return v1[k] > pad ? 1 : -1;
  for (int32_t k = n; k < l2; ++k)
    if (v2[k] != pad) return v2[k] > pad ? -1 : 1;
  return 0;
}

// A located value: its data address and length, from the pair stored at the part's offset
// (two signed 32-bit numbers, or two unsigned 16-bit numbers for kinds 21, 22 and 24; host order).
struct KeyLocatedValue {
  const unsigned char* data;
  int32_t length;
};

inline KeyLocatedValue vh_key_located_value(const unsigned char* record, const KeyPart* part,
                                            const KeyCompareContext* context) {
  const unsigned char* base = record - context->lengthPrefixDistance + context->lengthAdjustment;
  if (part->kind == kKeyLocated16 || part->kind == kKeyRoutine16 ||
      part->kind == kKeyLengthFirst16) {
    uint16_t pair[2];
    std::memcpy(pair, record + part->offset, sizeof pair);
    return {base + pair[0], static_cast<int32_t>(pair[1])};
  }
  int32_t pair[2];
  std::memcpy(pair, record + part->offset, sizeof pair);
  return {base + pair[0], pair[1]};
}

// The kinds compared out of line (packed decimal, bit strings and the routine kinds): the
// ascending result of one part; message 70 when a routine answers other than -1, 0 or 1. Kinds
// without a comparison of their own compare equal.
int vh_compare_key_part_slow(const unsigned char* record1, const unsigned char* record2,
                             const KeyPart* part, const KeyCompareContext* context);

// The ascending result of one part of two records, by its kind (no null test, no direction).
inline int vh_compare_key_part(const unsigned char* record1, const unsigned char* record2,
                               const KeyPart* part, const KeyCompareContext* context) {
  switch (part->kind) {
    case kKeyBytes: {
      const int r = vh_key_bytes_compare(record1 + part->offset, record2 + part->offset,
                                         static_cast<size_t>(part->length));
      return r != 0 || part->byAddress == 0 ? r : vh_key_address_compare(record1, record2);
    }
    case kKeySignedByte:
      return static_cast<int>(static_cast<signed char>(record1[part->offset])) -
             static_cast<int>(static_cast<signed char>(record2[part->offset]));
    case kKeyUnsignedByte:
      return static_cast<int>(record1[part->offset]) - static_cast<int>(record2[part->offset]);
    case kKeyBytesToEnd:
      return vh_key_compare_padded(record1 + part->offset,
                                   vh_key_bytes_to_end(record1, part, context),
                                   record2 + part->offset,
                                   vh_key_bytes_to_end(record2, part, context),
                                   context->keys->padByte);
    case kKeyLocated32:
    case kKeyLocated16: {
      KeyLocatedValue x = vh_key_located_value(record1, part, context);
      KeyLocatedValue y = vh_key_located_value(record2, part, context);
      return vh_key_compare_padded(x.data, x.length, y.data, y.length, context->keys->padByte);
    }
    case kKeyLengthFirst32:
    case kKeyLengthFirst16: {
      KeyLocatedValue x = vh_key_located_value(record1, part, context);
      KeyLocatedValue y = vh_key_located_value(record2, part, context);
      if (x.length != y.length) return x.length < y.length ? -1 : 1;
      return vh_key_bytes_compare(x.data, y.data, static_cast<size_t>(x.length));
    }
    default:
      return vh_compare_key_part_slow(record1, record2, part, context);
  }
}

// Compares the first partCount parts of two records: the first non-zero part result decides,
// negated for a descending part. A part with a null indicator whose byte is zero on either side
// (null) is decided by the indicators alone: null orders before non-null; two nulls are equal and
// the next part decides.
inline int32_t vh_compare_key_parts(const unsigned char* record1, const unsigned char* record2,
                                    const KeyCompareContext* context, int32_t partCount) {
  const KeyPart* part = context->keys->parts;
  const KeyPart* end = part + partCount;
  for (; part < end; ++part) {
    int r;
    if (part->nullIndicatorKind != 0 &&
        (record1[part->nullIndicatorOffset] == 0 || record2[part->nullIndicatorOffset] == 0)) {
      r = (record1[part->nullIndicatorOffset] != 0 ? 1 : 0) -
          (record2[part->nullIndicatorOffset] != 0 ? 1 : 0);
    } else {
      r = vh_compare_key_part(record1, record2, part, context);
    }
    if (r != 0) return part->descending != 0 ? (r < 0 ? 1 : -1) : r;
  }
  return 0;
}
