// Value walks over the three bind buffer layouts and the carry-over of cut variable rows.
#include "common/DatabaseIo/BindBufferValueAccessor.h"

#include <algorithm>

#include "common/DatabaseIo/BindBuffer.h"
#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/DatabaseIo/IOSqlStatement.h"

namespace {
const char kBindBufferValueAccessorSource[] =
    "HalvornEngine/implementation/DatabaseIo/BindBufferValueAccessor";
const char kReaderSource[] = "HalvornEngine/implementation/DatabaseIo/BindBufferValueReader";
}  // namespace

// The layout is found by dynamic_cast, and kind_ must be set before the set-up call, since
// setUpFixedLength checks it. The slot sizes and null value taken from the connection hold for the
// fixed-length kinds; setUpVariableLength replaces them.
BindBufferValueAccessor::BindBufferValueAccessor(BindBuffer* buffer) : buffer_(buffer) {
  const int32_t columns = buffer->getColumnCount();
  lastColumn_ = columns - 1;
  currentIndicator_.assign(columns, nullptr);
  currentLength_.assign(columns, nullptr);
  currentData_.assign(columns, nullptr);
  DatabaseConnection* connection = buffer->getConnection();
  lengthSize_ = connection->getBindLengthSize();
  indicatorSize_ = connection->getBindIndicatorSize();
  nullValue_ = connection->getNullIndicatorValue();
  if (auto* fixed = dynamic_cast<FixedLengthColumnBindBuffer*>(buffer)) {
    kind_ = dynamic_cast<RowWiseBindBuffer*>(buffer) != nullptr ? 0 : 1;
    setUpFixedLength(fixed);
    return;
  }
  auto* variable = dynamic_cast<VariableLengthColumnBindBuffer*>(buffer);
  if (variable == nullptr) reportInternalError(kBindBufferValueAccessorSource, 185);
  kind_ = 2;
  setUpVariableLength(variable);
}

// The base pointers stay on the first row, so that startRows can rewind as often as needed. The
// capacity gives only a provisional last row, which startRows replaces with the number of rows
// really present.
void BindBufferValueAccessor::setUpFixedLength(FixedLengthColumnBindBuffer* fixed) {
  if (kind_ > 1) reportInternalError(kBindBufferValueAccessorSource, 185);
  if (lastColumn_ < 0) reportInternalError(kBindBufferValueAccessorSource, 186);
  if (fixed->getRowCapacity() < 0) reportInternalError(kBindBufferValueAccessorSource, 190);
  const BindFieldList& fields = *fixed->getBindFieldList();
  lastRow_ = fixed->getRowCapacity() - 1;
  for (int32_t i = 0; i <= lastColumn_; ++i) {
    baseIndicator_.push_back(fixed->getColumnIndicators(i));
    baseLength_.push_back(fixed->getColumnLengths(i));
    baseData_.push_back(fixed->getColumnData(i));
    // Trailing padding is included because this is also the step between rows in a column-wise
    // buffer, and it must equal the size used by ColumnWiseBindBuffer::allocate.
    dataSizes_.push_back(fields[i + 1]->getBindDataLength() + fields[i + 1]->getTrailingPadding());
  }
  // For column-wise buffers the stride stays 0, and with it rowOffset_, so the slot getters add
  // nothing to pointers that nextRow has already moved.
  if (auto* rowWise = dynamic_cast<RowWiseBindBuffer*>(fixed)) rowStride_ = rowWise->getRowLength();
}

void BindBufferValueAccessor::setUpVariableLength(VariableLengthColumnBindBuffer* variable) {
  const BindFieldList& fields = *variable->getBindFieldList();
  const int32_t columns = lastColumn_ + 1;
  variableLengths_.assign(columns, 0);
  presence_.assign(columns, 0);
  for (int32_t i = 0; i < columns; ++i) {
    const bool fixedLength = fields[i + 1]->isBindFormatFixedLength();
    fixedLength_.push_back(fixedLength ? 1 : 0);
    dataSizes_.push_back(fields[i + 1]->getBindDataLength());
    // These pointers reach into the accessor's own vectors, which must not be resized after this.
    // Parsing a row then only has to write new values into them.
    currentLength_[i] = reinterpret_cast<unsigned char*>(&variableLengths_[i]);
    currentIndicator_[i] = reinterpret_cast<unsigned char*>(&presence_[i]);
  }
  // The presence flags are read as the indicators: a clear flag means null.
  lengthSize_ = 4;
  indicatorSize_ = 4;
  nullValue_ = 0;
  // One bit per column, rounded up to whole bytes: 8 columns need 1 byte and 9 need 2.
  indicatorBytes_ = (columns + 7) / 8;
  maximumRowLength_ = variable->getMaximumRowLength();
}

// With n of 0 the fixed-length kinds still point at the first row, so the caller must check the
// count before reading values. For kind 2, dataStart_ must already be set, which startBuffer does,
// and isRowComplete tells whether a first row was found.
void BindBufferValueAccessor::startRows(int32_t n) {
  if (n < 0) reportInternalError(kBindBufferValueAccessorSource, 339);
  column_ = 0;
  row_ = 0;
  rowOffset_ = 0;
  if (kind_ == 0 || kind_ == 1) {
    lastRow_ = n - 1;
    for (int32_t i = 0; i <= lastColumn_; ++i) {
      currentIndicator_[i] = baseIndicator_[i];
      currentLength_[i] = baseLength_[i];
      currentData_[i] = baseData_[i];
    }
    return;
  }
  if (kind_ != 2) reportInternalError(kBindBufferValueAccessorSource, 370);
  rowStart_ = dataStart_;
  dataEnd_ = dataStart_ + n;
  parseVariableRow();
}

// On a cut row this returns early with rowComplete_ false and rowStart_ unchanged, so the
// remaining bytes can be carried over. The values of such a row must not be read, since some data
// pointers are still null.
void BindBufferValueAccessor::parseVariableRow() {
  rowComplete_ = false;
  cursor_ = rowStart_;
  if (dataEnd_ - rowStart_ < indicatorBytes_) return;
  for (int32_t i = 0; i <= lastColumn_; ++i) {
    // Column 0 is the highest bit of the first byte. Column 9 is in byte 1 at shift 7 - 1 = 6. A
    // set bit means null, so it is inverted into the presence flag.
    const bool isNullBit = (rowStart_[i / 8] >> (7 - i % 8)) & 1;
    presence_[i] = isNullBit ? 0 : 1;
    currentData_[i] = nullptr;
  }
  unsigned char* position = rowStart_ + indicatorBytes_;
  // Null columns are walked as well: their bytes, or their length word and its data, are still
  // skipped to find the next field.
  for (int32_t i = 0; i <= lastColumn_; ++i) {
    int32_t length = static_cast<int32_t>(dataSizes_[i]);
    if (!fixedLength_[i]) {
      if (dataEnd_ - position < 2) return;
      uint16_t word;
      // The length word can lie at an odd address, so it is copied out instead of being read
      // through a pointer. It is unsigned and reaches 65535.
      memcpy(&word, position, 2);
      position += 2;
      length = word;
    }
    if (dataEnd_ - position < length) return;
    variableLengths_[i] = length;
    currentData_[i] = position;
    position += length;
  }
  cursor_ = position;
  rowComplete_ = true;
}

// Fixed-length kinds stay on the last row when this returns false. Kind 2 moves rowStart_ behind
// the last whole row first, so false means that either nothing or only a cut row is left there;
// further calls do not move it.
bool BindBufferValueAccessor::nextRow() {
  column_ = 0;
  if (kind_ == 2) {
    if (!rowComplete_) return false;
    rowStart_ = cursor_;
    ++row_;
    parseVariableRow();
    return rowComplete_;
  }
  if (row_ >= lastRow_) return false;
  ++row_;
  if (kind_ == 0) {
    rowOffset_ += rowStride_;
    return true;
  }
  for (int32_t i = 0; i <= lastColumn_; ++i) {
    currentIndicator_[i] += indicatorSize_;
    currentLength_[i] += lengthSize_;
    currentData_[i] += dataSizes_[i];
  }
  return true;
}

// The offset has to be set before getBufferStart is asked, because the start address includes it.
void BindBufferValueReader::prepareForFetch(BindBuffer* buffer) {
  if (kind_ == 0 || kind_ == 1) return;  // fixed-length rows carry nothing over
  auto* variable = dynamic_cast<VariableLengthColumnBindBuffer*>(buffer);
  if (variable == nullptr) reportInternalError(kReaderSource, 72);
  variable->setDataOffset(variable->getMaximumRowLength());
  dataStart_ = variable->getBufferStart();
}

void BindBufferValueReader::startBuffer(BindBuffer* buffer, CarryOverStore& store) {
  if (kind_ == 0 || kind_ == 1) {
    // Only the row count is read from the buffer passed in. The slots come from the base pointers,
    // so it must be the buffer this reader was made for.
    startRows(static_cast<FixedLengthColumnBindBuffer*>(buffer)->getRowCount());
    return;
  }
  if (kind_ != 2) reportInternalError(kReaderSource, 106);
  auto* variable = static_cast<VariableLengthColumnBindBuffer*>(buffer);
  // A kept row is never longer than the gap of one maximum row before the fetched data.
  const uint32_t kept = store.getLength();
  if (kept > variable->getDataOffset()) reportInternalError(kReaderSource, 111);
  // With an offset of 100, 30 kept bytes and 500 fetched ones, the rows start at byte 70 of the
  // data area and startRows gets 530 bytes. The cut row is whole again without moving the fetched
  // data.
  dataStart_ = variable->getBufferStart() - kept;
  store.copyTo(dataStart_);
  // This must follow the copy; it resets the store so that the same bytes are not put in front of
  // the next buffer too.
  store.store(nullptr, 0);
  startRows(static_cast<int32_t>(variable->getUsedLength() + kept));
}

// Call this once nextRow has returned false or startBuffer has found no whole row, when rowStart_
// is at the cut row. If the data ended exactly with a row, rowStart_ equals dataEnd_ and a length
// of 0 is stored. Called earlier, it would also keep rows that are still to be read.
void BindBufferValueReader::keepIncompleteRow(CarryOverStore& store) {
  if (kind_ == 0 || kind_ == 1) return;
  if (kind_ != 2) reportInternalError(kReaderSource, 133);
  store.store(rowStart_, static_cast<uint32_t>(dataEnd_ - rowStart_));
}
