// Walks a bind buffer value by value: per column the current indicator, length and data, then
// the next column, then the next row. Fixed-length kinds (0 row-wise, 1 column-wise) move
// precomputed per-column pointers: kind 0 all of them at once by one row offset, kind 1 each by
// its slot sizes; kind 2 (variable-length rows) parses each row's null-indicator bits and 2-byte
// lengths. Nothing is allocated per row.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/Generic/Utilities/InternalError.h"

class BindBuffer;
class CarryOverStore;
class FixedLengthColumnBindBuffer;
class VariableLengthColumnBindBuffer;

class BindBufferValueAccessor {
 public:
  explicit BindBufferValueAccessor(BindBuffer* buffer);
  BindBufferValueAccessor(const BindBufferValueAccessor&) = delete;
  BindBufferValueAccessor& operator=(const BindBufferValueAccessor&) = delete;
  virtual ~BindBufferValueAccessor() = default;

  // Positions on column 0 of the first row of n rows (kind 2: n bytes of rows).
  void startRows(int32_t n);

  int32_t getColumn() const { return column_; }
  int32_t getRow() const { return row_; }
  // Whether the current value is null (its indicator holds the null value).
  bool isNull() const { return isNullAt(column_); }
  // The current value's length; the column's data size when rows carry no lengths.
  int64_t getLength() const { return getLengthAt(column_); }
  unsigned char* getData() const { return getDataAt(column_); }
  // The same for column c of the current row, without moving to it.
  bool isNullAt(int32_t c) const {
    return readSlot(getIndicatorSlotAt(c), indicatorSize_) == nullValue_;
  }
  int64_t getLengthAt(int32_t c) const {
    if (lengthSize_ == 0) return dataSizes_[c];
    return readSlot(getLengthSlotAt(c), lengthSize_);
  }
  unsigned char* getDataAt(int32_t c) const { return currentData_[c] + rowOffset_; }
  // The indicator value of a null, and the column's data size (its length when rows carry
  // none).
  int64_t getNullValue() const { return nullValue_; }
  int64_t getDataSizeAt(int32_t c) const { return dataSizes_[c]; }
  // The value of an indicator or length slot of size bytes (2, 4 or 8).
  static int64_t readSlot(const unsigned char* slot, int32_t size) {
    switch (size) {
      case 8: {
        int64_t value;
        memcpy(&value, slot, 8);
        return value;
      }
      case 4: {
        int32_t value;
        memcpy(&value, slot, 4);
        return value;
      }
      case 2: {
        int16_t value;
        memcpy(&value, slot, 2);
        return value;
      }
      default:
        reportInternalError("HalvornEngine/implementation/DatabaseIo/BindBufferValueAccessor", 60);
    }
  }

  unsigned char* getIndicatorSlotAt(int32_t c) const {
    return currentIndicator_[c] + rowOffset_;
  }
  unsigned char* getLengthSlotAt(int32_t c) const { return currentLength_[c] + rowOffset_; }
  // Bytes of a length slot (0: rows carry no lengths) and of an indicator slot.
  int32_t getLengthSize() const { return lengthSize_; }
  int32_t getIndicatorSize() const { return indicatorSize_; }
  // Whether every row has the same slots (row-wise or column-wise buffers).
  bool hasFixedLengthRows() const { return kind_ != 2; }
  // Whether all slots of a row move to the next row by one stride (row-wise buffers): slots side
  // by side in one row are side by side in every row.
  bool hasRowWiseSlots() const { return kind_ == 0; }
  unsigned char* getIndicatorSlot() const { return getIndicatorSlotAt(column_); }
  unsigned char* getLengthSlot() const { return getLengthSlotAt(column_); }
  // Moves to the next column (not past the last).
  void nextColumn() {
    if (column_ < lastColumn_) ++column_;
  }
  // Moves to the first column of the next row; false past the last row.
  bool nextRow();
  // Row-wise buffers: the bytes from one row to the next, the rows from the current one to the
  // last, and a move by rows of them (at most to the last row).
  uint32_t getRowStride() const { return rowStride_; }
  int32_t getRowsLeft() const { return lastRow_ - row_ + 1; }
  void skipRows(int32_t rows) {
    column_ = 0;
    row_ += rows;
    rowOffset_ += static_cast<size_t>(rows) * rowStride_;
  }

 protected:
  // Kinds 0 and 1: the first row's slots and each column's data size; kind 0 the row stride.
  void setUpFixedLength(FixedLengthColumnBindBuffer* buffer);
  // Kind 2: the fixed-length flags and lengths of the columns; the current lengths and
  // indicators point into the accessor's own arrays, a clear presence flag meaning null.
  void setUpVariableLength(VariableLengthColumnBindBuffer* buffer);

  // Parses the row starting at rowStart_ as far as the filled data holds it.
  void parseVariableRow();

  BindBuffer* buffer_;
  int32_t kind_;  // 0 row-wise, 1 column-wise, 2 variable-length
  int32_t column_ = 0;
  int32_t lastColumn_;
  int32_t row_ = 0;
  int32_t lastRow_ = -1;
  int32_t lengthSize_;
  int32_t indicatorSize_;
  int64_t nullValue_;
  std::vector<unsigned char*> currentIndicator_;
  std::vector<unsigned char*> currentLength_;
  std::vector<unsigned char*> currentData_;
  std::vector<unsigned char*> baseIndicator_;
  std::vector<unsigned char*> baseLength_;
  std::vector<unsigned char*> baseData_;
  std::vector<int64_t> dataSizes_;
  uint32_t rowStride_ = 0;
  // Kind 0: the current row's distance from the first (the current pointers stay on the first).
  size_t rowOffset_ = 0;
  // Kind 2: the lengths and presence flags the current pointers point at, the fixed-length
  // flags, the current row, the cursor behind it, the end of the filled data.
  std::vector<int32_t> variableLengths_;
  std::vector<int32_t> presence_;
  std::vector<unsigned char> fixedLength_;
  unsigned char* dataStart_ = nullptr;
  unsigned char* rowStart_ = nullptr;
  unsigned char* cursor_ = nullptr;
  unsigned char* dataEnd_ = nullptr;
  int32_t indicatorBytes_ = 0;
  uint32_t maximumRowLength_ = 0;
  bool rowComplete_ = false;
};

class BindBufferValueReader : public BindBufferValueAccessor {
 public:
  using BindBufferValueAccessor::BindBufferValueAccessor;
  // Before a fetch into a variable-length buffer: the client writes behind a gap of one
  // maximum row, which a carried-over row fills.
  void prepareForFetch(BindBuffer* buffer);
  // Before unloading: puts the kept bytes of a cut row in front of the fetched data and starts
  // the rows (fixed-length kinds: the buffer's row count).
  void startBuffer(BindBuffer* buffer, CarryOverStore& store);
  // After unloading: keeps the bytes of the row that was cut at the end of the data.
  void keepIncompleteRow(CarryOverStore& store);
  // Whether the current variable-length row lies whole inside the data.
  bool isRowComplete() const { return kind_ != 2 || rowComplete_; }
};

class BindBufferValueWriter : public BindBufferValueAccessor {
 public:
  using BindBufferValueAccessor::BindBufferValueAccessor;
};
