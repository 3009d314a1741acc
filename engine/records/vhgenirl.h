// The generated record layout of each input: the organisation by which its records are cut
// (fixed, stream or variable), its length limits, header and length-field sizes, alignment,
// blocking and prefix. The one place where an input's record format code becomes an
// organisation.
#pragma once

#include <cstdint>

struct TaskDefinition;
struct ByteText;

struct GeneratedInputLayout {
  void* bufferIo;              // the records come through a buffer-interface object (none: files)
  int32_t shortest;
  int32_t longest;
  int32_t prefixLength;        // 6 when the file's records carry a position prefix
  int32_t layoutReference;     // the input's named layout, 0 when none
  int32_t encoding;            // 8 when not given
  int32_t blocked;             // 1 by default
  int32_t blockSize;
  int32_t alignment;           // 1 by default
  const char* fileName;        // files only
  int32_t fileNameLength;
  int32_t headerSize;          // the format's header plus its length-field size
  int32_t organisation;        // 1 fixed, 2 stream, 4 variable
  int32_t recordFormat;        // the code the organisation was chosen by
  // Fixed: the record length.
  int32_t recordLength;
  // Stream: the source's own terminator text (none: the format's line ends).
  const ByteText* terminator;
  // Variable.
  int32_t lengthAdjustment;
  int32_t lengthFieldSize;
  int32_t microFocus;          // Micro Focus variable records
  int32_t headerToRead;        // the file header is still to be read
  int32_t lengthWithTrailer;   // a 4-byte length before and after each record
};

// One generated layout per input of the task, in input-list order (from the invocation's
// general area). Inputs in organisations the input side does not read yet stop with 1402.
GeneratedInputLayout** vhgenirl(TaskDefinition* task);
