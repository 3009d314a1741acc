// The records of import-parameter files as a function-module read takes them: the SAP read
// statement calls its module once per record. The engine's parameter-file reader implements it.
#pragma once

#include <cstdint>

class ImportParameterReader {
 public:
  virtual ~ImportParameterReader() = default;
  // Starts reading; false when that failed.
  virtual bool open() = 0;
  // The next record: *end is set when there is none; false when it could not be read.
  virtual bool readRecord(bool* end, const char** data, int32_t* length) = 0;
  // Ends reading; false when that failed.
  virtual bool close() = 0;
};
