// A batch of records described to the caller as a record set: the set-return-record call of the
// sort, merge and copy applications hands the caller the record addresses and how to read them.
#pragma once

#include <cstdint>

struct DelimitedScanInfo;
struct FileOutputSet;
struct OutputSetRoom;

struct ReturnedRecordSet {
  char** records;        // the record addresses
  int32_t count;
  int32_t variable;      // 1: every record starts with a 2-byte big-endian length
  uint32_t fixedLength;  // the length of fixed records
  int32_t dataOffset;    // bytes from a record's address to its data
  uint32_t reserved;     // 0
  // The caller's own fields, untouched.
  void* userPointer;
  int32_t userWords[2];
};

// The internal records as the output side describes them.
struct ReturnedRecordForm {
  int32_t prefixLength;      // bytes in front of a record's data
  int32_t variable;          // records carry the 2-byte length
  int32_t recordLength;      // fixed records
  int32_t outputCode;        // 8 fixed, 16 stream, 32 variable
  const DelimitedScanInfo* outputDelimiters;  // the output's, or none
  const DelimitedScanInfo* recordDelimiters;  // the internal records', or none
};

// The output's delimiter information for its organisation (8 fixed, 16 stream, 32 variable);
// none when the output has none. Another organisation is internal error
// "VHRETURNOUTDELIMINFO" 65.
const DelimitedScanInfo* vhReturnOutDelimInfo(int32_t kind, const ReturnedRecordForm* output);

// Describes count records as the set. A count of 0 or less leaves the set empty with its other
// fields untouched. Another output organisation is an internal error; delimiters the records
// would need converted (the output asks for another delimiter) end the run with message 1402.
void vhrat2rs(char** records, int32_t count, const ReturnedRecordForm* form,
              ReturnedRecordSet* set);

// Reads a merge or copy to its end: next hands the parts (answering 1 while it hands one) and
// each goes into an unnamed file in the return's own format (sourced: with each record's input
// number), which is mapped whole into whole and described as one set (mode 2 of the set path);
// its address list must fit the room (else the room's message ends the run). Answers 1 when the
// set holds records, else 0.
using ReturnedPartReader = int (*)(void* control, ReturnedRecordSet* part,
                                   const uint16_t** sources);
int vhrat2rs_gathered(ReturnedPartReader next, void* control, int32_t variable,
                      int32_t recordLength, int32_t sourced, OutputSetRoom room,
                      FileOutputSet* whole, ReturnedRecordSet* set, const uint16_t** sources);
