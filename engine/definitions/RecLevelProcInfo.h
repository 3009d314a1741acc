// The record-level information of an input, an output or the run's processing: its
// organisation code, the organisation's format descriptor, its counters and the procedures that
// cut buffers into records or build records into internal form.
#pragma once

#include <cstdint>

struct RecLevelProcInfo;
struct FieldSeparatorDescription;
struct ReportHolder;
struct FieldConversion;
using RecLevelCloneProc = RecLevelProcInfo* (*)(RecLevelProcInfo*);
using RecLevelDeleteProc = void (*)(RecLevelProcInfo*);

// Organisation codes.
constexpr int32_t kLevelInputFixed = 1;
constexpr int32_t kLevelInputStream = 2;
constexpr int32_t kLevelInputVariable = 4;
constexpr int32_t kLevelOutputFixed = 8;
constexpr int32_t kLevelOutputStream = 16;
constexpr int32_t kLevelOutputVariable = 32;
constexpr int32_t kLevelProcessing = 64;

struct RecLevelProcInfo {
  int32_t code;
  void* format;                 // the organisation's format descriptor (outputs: vhoutfmt.h)
  void* counters;               // InputCounters of an input, OutputStatistics of an output
  void* inputRecordProcedure;   // InputRecordProcedure of an input
  void* levelProcedure;         // the internal record builder of an input
  int32_t headerLength;         // bytes passed over at the start of an input
  RecLevelCloneProc cloneProc;
  RecLevelDeleteProc deleteProc;

  // Geometry of the stored records of a source, as the output procedures read it.
  int32_t dataOffset;           // bytes from a stored record (after its 2-byte length) to its data
  int32_t recordLength;         // every record's length (fixed records)
  int32_t prefixLength;         // bytes of the record's own header in front of its data
  int32_t variableFlag;         // processing side: 1 records carry a 2-byte length, else fixed
  FieldSeparatorDescription* fieldSeparator;     // null: per layout (processing side)
  FieldSeparatorDescription** layoutSeparators;  // indexed by layout number
  // Processing side, inputs whose delimiters differ: each input's description, indexed by the
  // source number the records carry (fieldSeparator then describes no common cut); else none.
  FieldSeparatorDescription** sourceSeparators;
  int32_t sourceSeparatorCount;
  void* recordSelection;        // outputs: the RecordSelection of the target (vhrecsel.h), or none
  ReportHolder* reportHolder;   // an output with a report: its template; shared by worker copies
  // Inputs: 1 when records are converted field by field before they are built (vhexpodo, with
  // what fieldConversion says), else 0.
  int32_t fieldConversionMode;
  FieldConversion* fieldConversion;
};
