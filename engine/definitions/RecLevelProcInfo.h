// The record-level information of one input, one output or the run's processing side: its
// organisation code, the organisation's own descriptor and the counters, and the geometry of
// the records that the output procedures read from a source.
//
// Codes: 1 fixed, 2 stream, 4 variable for inputs; 8 fixed, 16 stream, 32 variable for outputs;
// 64 the run's processing descriptor.
#pragma once

#include <cstdint>

struct FieldSeparatorDescription;

constexpr int32_t kLevelInputFixed = 1;
constexpr int32_t kLevelInputStream = 2;
constexpr int32_t kLevelInputVariable = 4;
constexpr int32_t kLevelOutputFixed = 8;
constexpr int32_t kLevelOutputStream = 16;
constexpr int32_t kLevelOutputVariable = 32;
constexpr int32_t kLevelProcessing = 64;

struct RecLevelProcInfo {
  int32_t code;
  void* formatDescriptor;  // the organisation's descriptor (for outputs: vhoutfmt.h)
  void* counters;          // InputCounters of an input, OutputStatistics of an output
  void* inputProcedure;    // the input record procedure of an input
  void* levelProcedure;    // the builder of internal records of an input
  int32_t headerLength;    // bytes passed over at the start of an input

  // Geometry of the stored records of a source, as the output procedures read it.
  int32_t dataOffset;      // bytes from a stored record's address (after a 2-byte length) to its data
  int32_t recordLength;    // every record's length (fixed records)
  int32_t prefixLength;    // bytes of the record's own header in front of its data (variable)
  int32_t variableFlag;    // processing side: 1 records carry a 2-byte length, else fixed
  FieldSeparatorDescription* fieldSeparator;      // null: per layout (processing side)
  FieldSeparatorDescription** layoutSeparators;   // indexed by layout number
};
