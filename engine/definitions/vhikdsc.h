// The compare items of one key set: from its part list to the KeyCompareItem array the sort core
// compares key entries with.
#pragma once

#include <cstdint>

struct FieldProcessingInfo;
struct KeyCompareItem;
struct KeyControl;
struct KeyNode;
struct NumericTextWorkArea;

// What the key set-up knows when the items are built.
struct KeyItemSetup {
  int32_t slotStart;            // where the fixed slots begin (behind the group-number area,
                                // the variable-entry field and the null-state area)
  int32_t variableSlotStart;    // where the 8-byte variable slots begin
  int32_t recordDataStart;      // where the record data begins in an entry
  int32_t variableEntryLength;  // 0 or 2
  uint32_t tieBreakCount;
  int32_t singleKeySet;
  int32_t processingRole;       // the process has a multi-process role
  int32_t joinSide;             // the task is a join-side task
  int32_t commonFields;
  int32_t perGroup;             // per-group compare information is being built
  const int16_t* compareCodes;  // per part, from the key information
  const int16_t* descending;    // per part: 1 descending
  FieldProcessingInfo* const* infos;      // per part (tie-break parts: none)
  const NumericTextWorkArea* digitTable;  // the invocation's digit table
};

// What the items step hands back.
struct KeyItemResult {
  KeyCompareItem* items;
  int32_t itemCount;
  KeyNode* inPlaceParts;   // parts converted in place (restored on output)
  KeyNode* variableParts;  // variable parts, in reverse key order
  int32_t routineCompare;            // a referenced or fixed part is compared by a routine
};

// Builds one item per part, gives items of codes 18, 20 and 22 their compare routine and
// parameter, places every item in the key entry, removes from *list the parts that need no
// per-record work (in-record parts without null indication, parts converted in place, variable
// parts), raises the control's extents and convertedKey flag, and merges adjacent byte items
// unless per-group information is built, a part handed its digit table over, or the task is a
// join-side task. A digit table of grouping style outside 0-3 is internal error "vhikdsc"; a
// field in a Unicode charset compared by routine needs the invocation's Unicode utility (not
// built yet: message 1402); a charset other than Unicode, locale or EBCDIC is an internal error.
void vhikdsc(KeyNode** list, const KeyItemSetup* setup, KeyControl* control,
             KeyItemResult* result);
