// A stage buffer of records as the database statements fill and read it: its memory, the
// bytes filled with records, and the marks of the end of the data. The stages own the buffers
// and their managers; the database statements only see this interface.
#pragma once

#include <cstdint>

class DataBuffer {
 public:
  virtual ~DataBuffer() = default;
  // Start and length of the buffer's memory.
  virtual unsigned char* getData() = 0;
  virtual uint32_t getSize() const = 0;
  // Bytes filled with records.
  virtual void setByteCount(int32_t bytes) = 0;
  virtual int32_t getByteCount() const = 0;
  // Marks the buffer as holding the end of the data.
  virtual void setEndOfData() = 0;
  // Marks the buffer as the last one; the consuming stage stops after it.
  virtual void setLast(bool last) = 0;
};
