// The views through which a read statement fills a byte area with records: a caller's memory or
// a stage buffer's. They track the free part of the area and a half-used signal that the
// filling thread sets and the fetching thread tests (under the buffer's lock); DBInBuffer adds
// the bytes and records filled.
#pragma once

#include <cstdint>

class DataBuffer;
class MutexSystemObject;

class DBIoBuffer {
 public:
  // Over a stage buffer's memory (not owned).
  explicit DBIoBuffer(DataBuffer* dataBuffer);
  // Over the caller's memory.
  DBIoBuffer(unsigned char* memory, uint32_t length);
  DBIoBuffer(const DBIoBuffer&) = delete;
  DBIoBuffer& operator=(const DBIoBuffer&) = delete;
  virtual ~DBIoBuffer();

  // Where the next record goes and the bytes left behind it.
  void getRegion(unsigned char*& position, uint32_t& freeLength) const {
    position = position_;
    freeLength = freeLength_;
  }
  // Stores both; a free length below half the area sets the half-used flag for good.
  void setRegion(unsigned char* position, uint32_t freeLength);
  bool isHalfUsed() const;
  DataBuffer* getDataBuffer() const { return dataBuffer_; }

 private:
  void makeLock();

  DataBuffer* dataBuffer_;  // not owned; null over plain memory
  unsigned char* position_;
  uint32_t freeLength_;
  uint32_t threshold_;  // half the area's length
  bool halfUsed_ = false;
  MutexSystemObject* lock_ = nullptr;  // owned; guards halfUsed_
};

class DBInBuffer : public DBIoBuffer {
 public:
  explicit DBInBuffer(DataBuffer* dataBuffer);
  DBInBuffer(unsigned char* memory, uint32_t length);

  // Stores the count and gives it to the stage buffer when there is one.
  void setByteCount(int32_t bytes);
  int32_t getByteCount() const { return byteCount_; }
  void setRecordCount(int32_t records) { recordCount_ = records; }
  int32_t getRecordCount() const { return recordCount_; }
  // Marks a stage buffer as the end of the data and the last buffer; nothing over plain memory.
  void markLast();

 private:
  int32_t byteCount_ = 0;
  int32_t recordCount_ = 0;
};
