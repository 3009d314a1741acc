// Bind buffer layouts and the binding-buffer size limit.
#include "common/DatabaseIo/BindBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "common/DatabaseIo/BindBufferValueAccessor.h"
#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/Generic/Utilities/Environment.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/StageController/BindBufferUnloading.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/BindBuffer";
constexpr uint32_t kDefaultBindingBufferSize = 0xA00000;  // 10 MiB
}  // namespace

uint32_t dbio_binding_buffer_size() {
  std::string text;
  if (!getEnvironmentVariable("VARNHOLT_DBIO_BINDING_BUFFER_SIZE", text)) {
    // Unset and unusable settings both end at the default, so callers have no error case to
    // handle.
    return kDefaultBindingBufferSize;
  }
  long size = 0;
  // A size outside what one buffer can hold takes the default rather than wrapping.
  if (!StringHelper::parseLong(text, size, 0, UINT32_MAX)) return kDefaultBindingBufferSize;
  // Zero is a valid setting: RowWiseBindBuffer::allocate then still keeps one row, because it
  // raises its quotient to at least 1.
  return static_cast<uint32_t>(size);
}

BindBuffer::~BindBuffer() {
  delete reader_;
  // The areas come from calloc in allocateArea, so they must go back through free and not delete.
  for (auto area = areas_.rbegin(); area != areas_.rend(); ++area) std::free(*area);
  delete unloading_;
}

// Call this only after allocate: the accessor's constructor copies slot addresses, sizes and the
// row capacity out of the buffer, and the cached reader does not pick up later changes to them.
BindBufferValueReader* BindBuffer::getReader() {
  if (reader_ == nullptr) reader_ = createReader();
  if (reader_ == nullptr) reportInternalError(kSource, 185);
  return reader_;
}

// A request for 0 bytes still takes one byte, so a null result from calloc can only mean that
// memory ran out. The buffer keeps the area until its destructor runs, so callers must not free
// it.
unsigned char* BindBuffer::allocateArea(uint64_t n) {
  // Zeroed by the allocator: pages fresh from the system are not written a second time.
  auto* area = static_cast<unsigned char*>(std::calloc(n == 0 ? 1 : n, 1));
  if (area == nullptr) throw std::bad_alloc();
  areas_.push_back(area);
  return area;
}

// The column goes straight into the field list and so counts from 1, whereas getColumnData and its
// siblings count from 0.
void BindBuffer::getColumnSizes(int32_t column, int32_t& formatBytes, int32_t& dataLength) const {
  const BindFieldInformation* field = (*fields_)[column];
  formatBytes = static_cast<int32_t>(field->getBindFormat()->getByteLength());
  dataLength = field->getBindDataLength();
}

// Setting the same activity again leaves it alive, and passing null just deletes the one before.
void BindBuffer::setUnloadingActivity(BindBufferUnloading* activity) {
  if (activity != unloading_) delete unloading_;
  unloading_ = activity;
}

// Both pointers are kept, not copied, so the connection and the list must outlive their use
// through this buffer. Element 0 of the list is not a column: a list of 4 elements gives 3
// columns. The list must therefore hold at least that element, or the count becomes -1.
void BindBuffer::initialize(DatabaseConnection* connection, const BindFieldList* fields) {
  if (connection == nullptr) reportInternalError(kSource, 445);
  if (fields == nullptr) reportInternalError(kSource, 446);
  connection_ = connection;
  fields_ = fields;
  columnCount_ = static_cast<int32_t>(fields->size()) - 1;
}

// The capacity starts as the rows asked for, and the row-wise layout may lower it afterwards. The
// slot vectors get one null entry per column for allocate to fill. sharedSlots_ is settled here
// because both layouts consult it when they place the indicators.
void FixedLengthColumnBindBuffer::initializeFixed(DatabaseConnection* connection,
                                                  const BindFieldList* fields, int32_t rows) {
  initialize(connection, fields);
  rowCapacity_ = rows;
  rowCount_ = 0;
  data_.assign(getColumnCount(), nullptr);
  lengths_.assign(getColumnCount(), nullptr);
  indicators_.assign(getColumnCount(), nullptr);
  sharedSlots_ = sharesLengthsWithIndicators();
}

// Works in two passes: the first adds up one row and notes the padding before each data slot, the
// second turns the same sums into the first row's addresses. With two columns, 8-byte length and
// indicator slots that are not shared, alignment 8 and data of 4 and 10 bytes, the slots take 32
// bytes, the data starts at 32 and 40, and the end at 50 is rounded up to a row length of 56.
void RowWiseBindBuffer::allocate(DatabaseConnection* connection, const BindFieldList* fields,
                                 int32_t rows) {
  initializeFixed(connection, fields, rows);
  const int32_t columns = getColumnCount();
  const uint64_t lengthSize = static_cast<uint64_t>(connection->getBindLengthSize());
  const uint64_t indicatorSize = static_cast<uint64_t>(connection->getBindIndicatorSize());
  uint64_t rowLength = lengthSize * columns;
  if (!sharedSlots_) rowLength += indicatorSize * columns;
  std::vector<uint64_t> padding(columns, 0);
  for (int32_t i = 0; i < columns; ++i) {
    const BindFieldInformation* field = (*fields)[i + 1];
    if (alignsColumns()) {
      const uint64_t alignment = static_cast<uint64_t>(field->getAlignment());
      // An alignment of 0 means the column needs none, and skipping it also avoids a division by
      // zero.
      if (alignment != 0) {
        const uint64_t aligned = (rowLength + alignment - 1) / alignment * alignment;
        padding[i] = aligned - rowLength;
        rowLength = aligned;
      }
    }
    rowLength += static_cast<uint64_t>(field->getBindDataLength()) + field->getTrailingPadding();
  }
  // Rounding to the larger slot size makes each following row start at a multiple of it, as its
  // length slots come first.
  const uint64_t unit = std::max(lengthSize, indicatorSize);
  if (unit > 1) rowLength = (rowLength + unit - 1) / unit * unit;
  // A zero length would divide by zero in the limit calculation below, and one above 32 bits would
  // not fit rowLength_.
  if (rowLength == 0 || rowLength > UINT32_MAX) reportInternalError(kSource, 540);
  rowLength_ = static_cast<uint32_t>(rowLength);

  // Sizes in 64 bits: rows times the row length must not wrap under the limit.
  uint64_t total = rowLength * static_cast<uint64_t>(rows < 1 ? 1 : rows);
  const uint64_t limit = dbio_binding_buffer_size();
  if (total > limit) {
    // The caller may get fewer rows than it asked for and must use getRowCapacity. With the
    // default limit of 10485760 bytes and rows of 4000, a request for 5000 rows is cut to 2621,
    // which take 10484000 bytes. A row longer than the limit still gets room for one.
    rowCapacity_ = static_cast<int32_t>(std::max<uint64_t>(limit / rowLength, 1));
    total = rowLength * static_cast<uint64_t>(rowCapacity_);
  }
  unsigned char* area = allocateArea(total);
  if (area == nullptr) reportInternalError(kSource, 559);
  // Data begins behind all the slots of the row. This offset must match the slot bytes summed into
  // rowLength above, or the last column would run past the row.
  unsigned char* position = area + (sharedSlots_ ? 0 : columns * indicatorSize) +
                            columns * lengthSize;
  for (int32_t i = 0; i < columns; ++i) {
    const BindFieldInformation* field = (*fields)[i + 1];
    lengths_[i] = area + i * lengthSize;
    indicators_[i] = area + (sharedSlots_ ? 0 : columns * lengthSize) + i * indicatorSize;
    position += padding[i];
    data_[i] = position;
    position += field->getBindDataLength() + field->getTrailingPadding();
  }
}

BindBufferValueReader* RowWiseBindBuffer::createReader() { return new BindBufferValueReader(this); }
BindBufferValueWriter* RowWiseBindBuffer::createWriter() { return new BindBufferValueWriter(this); }

// Row r of a column lies r slot sizes behind the column's first slot, which is how the accessor
// steps through it. For 100 rows and 8-byte length slots, the lengths of column 2 start at byte
// 1600 of the length area. A negative row count is sized as zero rows.
void ColumnWiseBindBuffer::allocate(DatabaseConnection* connection, const BindFieldList* fields,
                                    int32_t rows) {
  initializeFixed(connection, fields, rows);
  const int32_t columns = getColumnCount();
  const uint64_t lengthSize = static_cast<uint64_t>(connection->getBindLengthSize());
  const uint64_t indicatorSize = static_cast<uint64_t>(connection->getBindIndicatorSize());
  const uint64_t count = static_cast<uint64_t>(rows < 0 ? 0 : rows);
  unsigned char* lengthArea = allocateArea(lengthSize * count * columns);
  // With shared slots the length area serves as the indicator area too, so no second one is
  // allocated.
  unsigned char* indicatorArea =
      sharedSlots_ ? lengthArea : allocateArea(indicatorSize * count * columns);
  for (int32_t i = 0; i < columns; ++i) {
    const BindFieldInformation* field = (*fields)[i + 1];
    lengths_[i] = lengthArea + i * lengthSize * count;
    indicators_[i] = indicatorArea + i * indicatorSize * count;
    data_[i] = allocateArea(
        count * (static_cast<uint64_t>(field->getBindDataLength()) + field->getTrailingPadding()));
  }
}

BindBufferValueReader* ColumnWiseBindBuffer::createReader() {
  return new BindBufferValueReader(this);
}
BindBufferValueWriter* ColumnWiseBindBuffer::createWriter() {
  return new BindBufferValueWriter(this);
}

// The data offset stays 0 until the reader's prepareForFetch moves it to maximumRowLength. The
// capacity must be at least that long, because getFreeSpace subtracts the offset from it in
// unsigned arithmetic.
void VariableLengthColumnBindBuffer::initializeVariable(DatabaseConnection* connection,
                                                        const BindFieldList* fields,
                                                        uint32_t capacity,
                                                        uint32_t maximumRowLength) {
  initialize(connection, fields);
  capacity_ = capacity;
  maximumRowLength_ = maximumRowLength;
  data_ = allocateArea(capacity);
  usedLength_ = 0;
  dataOffset_ = 0;
}

BindBufferValueReader* VariableLengthColumnBindBuffer::createReader() {
  return new BindBufferValueReader(this);
}
BindBufferValueWriter* VariableLengthColumnBindBuffer::createWriter() {
  return new BindBufferValueWriter(this);
}
