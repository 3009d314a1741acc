// The blocks of memory a DBMS client reads rows from or writes rows into in one call: for each
// column of each row a data slot, a length slot and a null-indicator slot. Three layouts:
//  - RowWiseBindBuffer: rows of equal length one after another; within a row the length slots
//    of all columns, then their indicator slots, then their data slots;
//  - ColumnWiseBindBuffer: per column an array of lengths, one of indicators and one of data;
//  - VariableLengthColumnBindBuffer: rows packed one after another with variable-length fields
//    (null-indicator bits, then each field, a 2-byte length before every variable one).
// Slot sizes come from the connection. A buffer is used by one thread at a time and passes
// between threads only through a ThreadsafeBufferManager.
#pragma once

#include <cstdint>
#include <vector>

class BindBufferUnloading;
class BindBufferValueReader;
class BindBufferValueWriter;
class BindFieldInformation;
class DatabaseConnection;

// The statement's bind fields: element 0 unused, columns from 1.
using BindFieldList = std::vector<BindFieldInformation*>;

class BindBuffer {
 public:
  BindBuffer() = default;
  BindBuffer(const BindBuffer&) = delete;
  BindBuffer& operator=(const BindBuffer&) = delete;
  // Frees the reader, the areas (last first) and the unloading activity.
  virtual ~BindBuffer();

  // Sets the buffer up for the connection's slots, the bind fields and the rows asked for.
  virtual void allocate(DatabaseConnection* connection, const BindFieldList* fields,
                        int32_t rows) = 0;
  virtual unsigned char* getBufferStart() = 0;
  // Where a large object of one row lives, for clients that keep it outside the row.
  virtual bool getLargeObjectLocation(int32_t column, int32_t row, void*& location,
                                      int32_t& length) = 0;
  // New accessors over this buffer, owned by the caller.
  virtual BindBufferValueReader* createReader() = 0;
  virtual BindBufferValueWriter* createWriter() = 0;

  // The cached reader, made on first use.
  BindBufferValueReader* getReader();
  // A new area of n bytes, freed with the buffer.
  unsigned char* allocateArea(uint64_t n);
  const BindFieldList* getBindFieldList() const { return fields_; }
  DatabaseConnection* getConnection() const { return connection_; }
  int32_t getColumnCount() const { return columnCount_; }
  // Bytes of column i's bind format (bits rounded up) and its bind data length.
  void getColumnSizes(int32_t column, int32_t& formatBytes, int32_t& dataLength) const;
  // Takes the activity working on the buffer, deleting the one before.
  void setUnloadingActivity(BindBufferUnloading* activity);

 protected:
  // The common first step of allocate: keeps connection and fields, counts the columns.
  void initialize(DatabaseConnection* connection, const BindFieldList* fields);

 private:
  DatabaseConnection* connection_ = nullptr;
  const BindFieldList* fields_ = nullptr;
  BindBufferValueReader* reader_ = nullptr;  // owned
  int32_t columnCount_ = 0;
  std::vector<unsigned char*> areas_;          // owned
  BindBufferUnloading* unloading_ = nullptr;  // owned
};

class FixedLengthColumnBindBuffer : public BindBuffer {
 public:
  unsigned char* getBufferStart() override { return lengths_.empty() ? nullptr : lengths_[0]; }
  // Whether one slot serves as length and indicator (the ODBC and SAP buffers).
  virtual bool sharesLengthsWithIndicators() const = 0;

  int32_t getRowCapacity() const { return rowCapacity_; }
  int32_t getRowCount() const { return rowCount_; }
  void setRowCount(int32_t rows) { rowCount_ = rows; }
  // Slots of column i (from 0) in the first row.
  unsigned char* getColumnData(int32_t column) const { return data_[column]; }
  unsigned char* getColumnLengths(int32_t column) const { return lengths_[column]; }
  unsigned char* getColumnIndicators(int32_t column) const { return indicators_[column]; }
  bool hasSharedSlots() const { return sharedSlots_; }

 protected:
  void initializeFixed(DatabaseConnection* connection, const BindFieldList* fields, int32_t rows);

  std::vector<unsigned char*> data_;
  std::vector<unsigned char*> lengths_;
  std::vector<unsigned char*> indicators_;
  bool sharedSlots_ = false;
  int32_t rowCapacity_ = 0;
  int32_t rowCount_ = 0;
};

class RowWiseBindBuffer : public virtual FixedLengthColumnBindBuffer {
 public:
  // Rows of the row length, as many as asked but no more than the binding-buffer size allows
  // (at least one).
  void allocate(DatabaseConnection* connection, const BindFieldList* fields,
                int32_t rows) override;
  // Whether data slots are aligned by the bind fields' alignment.
  virtual bool alignsColumns() const { return false; }
  BindBufferValueReader* createReader() override;
  BindBufferValueWriter* createWriter() override;
  uint32_t getRowLength() const { return rowLength_; }

 private:
  uint32_t rowLength_ = 0;
};

class ColumnWiseBindBuffer : public virtual FixedLengthColumnBindBuffer {
 public:
  // The rows asked for, without a size limit.
  void allocate(DatabaseConnection* connection, const BindFieldList* fields,
                int32_t rows) override;
  BindBufferValueReader* createReader() override;
  BindBufferValueWriter* createWriter() override;
};

class VariableLengthColumnBindBuffer : public BindBuffer {
 public:
  unsigned char* getBufferStart() override { return data_ + dataOffset_; }
  BindBufferValueReader* createReader() override;
  BindBufferValueWriter* createWriter() override;

  uint32_t getCapacity() const { return capacity_; }
  uint32_t getUsedLength() const { return usedLength_; }
  void setUsedLength(uint32_t length) { usedLength_ = length; }
  uint32_t getFreeSpace() const { return capacity_ - dataOffset_; }
  uint32_t getMaximumRowLength() const { return maximumRowLength_; }
  uint32_t getDataOffset() const { return dataOffset_; }
  void setDataOffset(uint32_t offset) { dataOffset_ = offset; }
  unsigned char* getDataArea() const { return data_; }

 protected:
  // Sets the area: capacity bytes for rows of at most maximumRowLength bytes.
  void initializeVariable(DatabaseConnection* connection, const BindFieldList* fields,
                          uint32_t capacity, uint32_t maximumRowLength);

 private:
  unsigned char* data_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t usedLength_ = 0;
  uint32_t dataOffset_ = 0;
  uint32_t maximumRowLength_ = 0;
};

// The byte limit of one row-wise bind buffer: VARNHOLT_DBIO_BINDING_BUFFER_SIZE when it is a
// decimal number from 0 to 4294967295, else 10485760. Read afresh on every call.
uint32_t dbio_binding_buffer_size();
