// A statement that reads rows into records. What the connections rely on of it so far: one
// fetch of records into a caller's memory.
#pragma once

#include <cstdint>

#include "common/DatabaseIo/IOSqlStatement.h"

class MessageWriterInterface;

class ReadSqlStatement : public virtual IOSqlStatement {
 public:
  // Fetches into area (size bytes) the records that fit; bytesUsed and records say how many
  // bytes and records it wrote (no record at the end of the result).
  virtual void readIntoBuffer(unsigned char* area, uint32_t size, uint32_t& bytesUsed,
                              uint32_t& records, MessageWriterInterface& writer) = 0;
};
