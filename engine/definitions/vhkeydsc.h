// Key descriptors of a run: how each key field reaches the key entry (KeyNode), what
// the comparison of two key entries does item by item (KeyCompareItem behind a
// KeyCompareHeader), and the KeyControl block that holds both per key set.
//
// Built once by the key set-up on the master thread from the invocation's general area; each
// worker works on copies made through the clone callbacks under its own clone set. A delete
// callback frees only what is a copy in the current clone set, so a worker's copy never releases
// the master's memory.
#pragma once

#include <cstdint>

struct FieldEncodingDescriptor;
struct ProcessingDescriptor;
struct WideLocaleForm;
struct KeyNode;
struct KeyControl;

// How a key part reaches the key entry.
enum KeyNodeKind : uint32_t {
  kKeyPartThroughDescriptor = 0,  // value of valueDescriptor written into a fixed slot
  kKeyPartConverted = 1,          // converted by routine from the record into a fixed slot
  kKeyPartCollated = 2,           // weights of an alternate collating sequence
  kKeyPartInputNumber = 3,        // tie-break: 2-byte input number
  kKeyPartGroupNumber = 4,        // 4-byte record-group number of a multi-group key
  kKeyPartSequenceNumber = 5,     // tie-break: 4- or 8-byte sequence number
  kKeyPartInRecord = 6,           // compared where it lies in the record
  kKeyPartConvertedInPlace = 7,   // converted in the record's copy, restored on output
  kKeyPartInRecordWithSlot = 8,
  kKeyPartInRecordMayBeCut = 9,   // like 6, for a field short records may not reach
  kKeyPartVariable = 10,          // value in the variable section, 8-byte slot
  kKeyPartVariableNumberText = 11,
  kKeyPartVariableCollated = 12,
  kKeyPartReferenced = 13,        // 4-byte slot referring to the value in the record
  kKeyPartReferencedWithLength = 14,
};

// Compare codes of key compare items.
enum KeyCompareCode : int16_t {
  kCmpBytes = 0,
  kCmpPacked = 1,
  kCmpMayBeCut = 17,
  kCmpRoutineFixed = 18,
  kCmpVariableBytes = 19,
  kCmpVariableRoutine = 20,
  kCmpReferencedBytes = 21,
  kCmpReferencedRoutine = 22,
  kCmpVariableGrouped = 23,
  kCmpReferencedGrouped = 24,
  kCmpBits = 25,
  kCmpRoutineInRecord = 26,  // a code-18 item that lies wholly within the shortest record
};

using KeyItemCompareRoutine = int (*)(const unsigned char* value1, const unsigned char* value2,
                                      const int32_t* length1, const int32_t* length2,
                                      void** parameter);
using KeyPartCloneProc = KeyNode* (*)(KeyNode*);
using KeyPartDeleteProc = void (*)(KeyNode*);

// One part of a key, in key order.
struct KeyNode {
  uint32_t kind;                  // KeyNodeKind
  uint32_t dataType;              // engine data-type code of the key field
  FieldEncodingDescriptor* encoding;
  unsigned char nullIndication[16];  // first 32-bit word 0: no null indication
  uint32_t nullKind;              // 0 none, 1 indicator in the record, 2 per-record null state
  int32_t nullSlot;               // indicator position or byte in the null-state area; -1 none
  int32_t position;               // where the part is read from (kinds 10-12: its slot offset)
  int32_t fieldPosition;          // the field's position in the input record
  int32_t dataLength;             // bytes (bit fields: bits)
  int32_t recordBitOffset;        // bit fields: 1-based bit offset in the record's first byte
  int32_t keyBitOffset;           // bit fields: 1-based bit offset in the first key byte
  int32_t keyBitPadding;          // compact copies: bits after the last bit part
  int32_t padAllowed;
  unsigned char* padBuffer;       // padding buffer (kinds 1, 2) or value buffer (11, 12)
  int32_t sourceLength;
  const unsigned char* variableValue;  // per record
  int32_t variableLength;              // per record
  int32_t keyLength;
  int32_t slotLength;             // -1: the layout step aligns it
  void* inPlaceRoutine;
  ProcessingDescriptor* valueDescriptor;
  ProcessingDescriptor* evaluationDescriptor;
  int32_t sequenceShort;
  int32_t routineSet;
  uint32_t delimitedFlag;
  void* routine;                  // conversion routine, collation record or digit table
  void* padCopier;
  void* backCopier;
  int32_t tableIndex;             // compare item that took over the digit table, -1 none
  KeyPartCloneProc clone;
  KeyPartDeleteProc destroy;
  KeyNode* next;
  int32_t itemOffset;             // fixed-slot parts: their value's offset, variable parts: their
                                  // slot's, as the compare items count (set with the items)
  int32_t filledLength;           // a text of a fixed place weighed by a sequence's transform
                                  // or compared by a caller's routine: compared filled with
                                  // filledWith (the key fill byte) to this length (0: as it
                                  // stands)
  unsigned char filledWith;
  // A text the task computes without a length, kept whole in the variable section: 1 when its
  // values compare as bytes filled with the key fill byte to the longer one's length (a join key
  // whose partner is delimited or at a fixed place), or, weighed by a sequence's table of one
  // weight a byte, as their weights filled with the fill byte's; 0 byte by byte at their own
  // lengths.
  int32_t comparedFilled;
  // Such a text of two- or four-byte characters compared filled: the fill character of
  // comparedFillWidth bytes (0: the key fill byte).
  uint8_t comparedFill[4];
  int32_t comparedFillWidth;
  // Such a text weighed as a whole (by the locale, through a sequence's transform) whose join
  // partner lies at a fixed place of this length: weighed filled with the key fill byte to it,
  // the bytes beyond it that weigh as the fill byte left out (0: at its own length).
  int32_t keptFilledLength;
  // Such a text of two- or four-byte characters or of an EBCDIC code page weighed by the locale as
  // the locale's characters it holds, read in this form (KeyDefinition::localeCharacters); none:
  // weighed as its bytes.
  const WideLocaleForm* localeCharacters;
  // A character field of the record that runs to each record's end (the whole record of records
  // that vary in length), copied into the key because a summary rewrites bytes it holds: 1 when
  // its copy is kept at each record's own length, compared filled with the key fill byte as the
  // copy of the longest record's length would be.
  int32_t copiedToRecordEnd;
};

// One compared piece of a key entry.
struct KeyCompareItem {
  int16_t compareCode;
  int16_t descending;
  int32_t offset;
  int32_t length;                  // bytes; bit items: bits; variable and referenced items: 0
  int32_t nullKind;
  int32_t nullOffset;
  int32_t dataType;
  int32_t encodingId;
  KeyItemCompareRoutine compareRoutine;
  void* routineParameter;
  union {
    void* pointer;
    int32_t word;
  } extra;                         // bit offset - 1, a digit table, or a value's offset in a slot
};

struct KeyCompareHeader {
  int32_t entryKeyLength;
  int32_t firstItemOffset;
  char fillByte;
  int16_t itemCount;
  uint32_t tieBreakCount;
  uint32_t nullableCount;
  KeyCompareItem* items;
};

// The key sets of a task whose record groups sort by keys of their own or reformat their
// records (KeyControl::groupCompare): by group number, each group's header and control (none
// for an omit group); both arrays none when every group sorts by the task's keys (the records
// then carry their group numbers only for the reformats).
struct KeyGroupSets {
  int32_t groupCount;
  KeyCompareHeader** headers;
  KeyControl** controls;
};

using KeyControlCloneProc = KeyControl* (*)(KeyControl*);
using KeyControlDeleteProc = void (*)(KeyControl*);

struct KeyControl {
  char fillByte;
  int32_t firstItemOffset;
  uint32_t fixedLength;
  int32_t nullStateLength;
  int32_t compactCount;
  int32_t variableMaximum;
  int32_t unpaddedExtent;
  int32_t codedExtent;
  int32_t routineExtent;
  int32_t hasInPlaceParts;
  int32_t convertedKey;
  void* groupCompare;
  int32_t keySetCount;                // entries of each of the four arrays
  KeyNode** parts;
  KeyNode** compactParts;
  KeyNode** inPlaceParts;
  KeyNode** variableParts;
  uint32_t hasVariableParts;
  uint32_t noStorageCopy;
  uint32_t hasNullableParts;
  KeyControlCloneProc clone;
  KeyControlDeleteProc destroy;
};

// A new part from the general area: all zero but kind 6, nullSlot -1, tableIndex -1 and its
// clone and delete callbacks.
KeyNode* vh_new_key_part();

// The part's clone callback: the copy made once per clone set (a part cloned already is
// returned); its pad buffer, digit table (when it has a table index) and both descriptors are
// copies of the current set; the copy's next link is cleared.
KeyNode* vh_clone_key_part(KeyNode* part);

// The part's delete callback: releases what is a copy in the current clone set (pad buffer,
// digit table, descriptors) and then the part; a master part is left alone.
void vh_delete_key_part(KeyNode* part);

// A copy of a part list made part by part through each part's clone callback (or the copy the
// current clone set already holds), in list order. A null list is internal error
// "vhCreateKeyDescList".
KeyNode* vhCreateKeyDescList(KeyNode* list);

// A new key control block with keySetCount entries in each of its four arrays (all null).
KeyControl* vh_new_key_control(int32_t keySetCount);

// Clone and delete of a key control block: the four arrays and every part list in them.
KeyControl* vh_clone_key_control(KeyControl* control);
void vh_delete_key_control(KeyControl* control);

// The number of parts of a list whose nullKind is not 0.
int32_t vh_count_nullable_parts(const KeyNode* list);

// Merges runs of adjacent byte items into one: an item qualifies when it is not among the last
// tieBreakCount items, has compare code 0 and nullKind 0; a following item joins the run when it
// qualifies, has the run's direction and starts where the item before it ends, on the same side
// of recordDataStart (the key slots in front of it and the record's data after it never join).
// The first item of a run takes the summed length, the array is compacted and *count shrinks.
void vh_merge_key_compare_items(KeyCompareItem* items, int32_t* count, uint32_t tieBreakCount,
                                int32_t recordDataStart);

// Retypes the items of a header (the trailing tie-break items excepted) by whether each lies
// within the given length: codes 0 and 17 become 17 when the item ends beyond it and 0 when it
// does not; code 18 becomes 26 when it does not. Does nothing in a multi-process role
// (MPP_TYPE set).
void vh_adjust_compare_codes(int32_t length, KeyCompareHeader* header);
