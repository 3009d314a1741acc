// The key information of a run as the internal record builders read it: where key parts go in
// a record's key area and how each is built from the record.
#pragma once

#include <cstdint>

// One key part of a source, in list order.
struct KeyBuildPart {
  int32_t kind;            // 0 field bytes, 3 file number, 4 source index, 5 sequence number,
                           // 6 presence check, 9 nothing, 13 trimmed position and length
  int32_t offset;          // the value's offset in the record's data
  int32_t length;          // bytes in the key area
  int32_t minimumLength;   // a shorter value makes the record too short unless allowed
  int32_t keyOffset;       // where the part goes, from the key area's start
  int32_t nullKind;        // 0 none (the builders know no other yet)
  int32_t shortAllowed;
  int32_t integerSequence; // kind 5: a 4-byte integer instead of an 8-byte double
  KeyBuildPart* next;
};

struct KeyInformation {
  uint8_t fillByte;
  int32_t entryOffset;         // offset of a record's key address target in the internal record
  int32_t keyAreaStart;        // where the key parts begin within the key area
  int32_t variablePartCount;
  int32_t shortestKeyRecord;   // the shortest record that holds every key field
  int32_t fieldCheckCount;
  int32_t sourceCount;
  KeyBuildPart** sourceParts;  // per source index: its key parts
};
