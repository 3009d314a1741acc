// The Teradata read buffer.
#include "common/DatabaseIo/Teradata/TeradataBindBuffer.h"

#include <algorithm>
#include <cstring>

#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// Lays out and sizes the area for fetched rows and finds where a run of packed rows ends. Sizing
// starts from the longest possible row, and allocate also records the indicator size and the
// column widths that measureRows later walks by, so allocate must come first. Element 0 of a field
// list is not a column here: columns start at index 1, while the widths start at 0.
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/Teradata/TeradataBindBuffer";
constexpr uint32_t kVariable = 0xFFFFFFFFu;
}  // namespace

// Three columns, two fixed of 4 and 10 bytes and a variable one of 20, give 1 + 4 + 10 + 20 + 2 =
// 37. The sum is kept in 64 bits so that the overflow test sees the true value before the cast.
uint32_t teradata_row_length(const BindFieldList& fields) {
  const uint64_t columns = fields.empty() ? 0 : fields.size() - 1;
  uint64_t length = (columns + 7) / 8;
  for (size_t i = 1; i < fields.size(); ++i) {
    const BindFieldInformation* field = fields[i];
    if (field == nullptr || field->getBindFormat() == nullptr) reportInternalError(kSource, 96);
    length += static_cast<uint64_t>(field->getBindDataLength()) + field->getTrailingPadding();
    if (!field->isBindFormatFixedLength()) length += 2;
  }
  if (length > UINT32_MAX) reportInternalError(kSource, 101);
  return static_cast<uint32_t>(length);
}

void TeradataBindBuffer::allocate(DatabaseConnection* connection, const BindFieldList* fields,
                                  int32_t rows) {
  if (connection == nullptr || fields == nullptr) reportInternalError(kSource, 88);
  rowLength_ = teradata_row_length(*fields);
  if (rowLength_ == 0) reportInternalError(kSource, 106);
  // Raising the count to 2 before the cast also keeps a negative count from turning into a huge
  // unsigned one.
  const uint64_t wanted = static_cast<uint64_t>(std::max(rows, 2));
  uint64_t size = rowLength_ * wanted;
  const uint64_t limit = dbio_binding_buffer_size();
  // The size is cut to whole rows, but never below two. With rows of 100 bytes and a limit of
  // 1000, 50 wanted rows become 10; with a limit of 150 they become 2, and the area exceeds the
  // limit.
  if (size > limit) size = rowLength_ * std::max<uint64_t>(limit / rowLength_, 2);
  rowCapacity_ = static_cast<int32_t>(size / rowLength_);
  if (size + rowLength_ > UINT32_MAX) reportInternalError(kSource, 113);
  initializeVariable(connection, fields, static_cast<uint32_t>(size + rowLength_), rowLength_);
  if (getDataArea() == nullptr) reportInternalError(kSource, 115);
  // The list has at least one column here, as an empty one has row length 0 and was stopped above,
  // so the subtraction cannot wrap.
  const size_t columns = fields->size() - 1;
  indicatorBytes_ = static_cast<uint32_t>((columns + 7) / 8);
  widths_ = reinterpret_cast<uint32_t*>(allocateArea(sizeof(uint32_t) * (columns + 1)));
  for (size_t i = 1; i <= columns; ++i) {
    const BindFieldInformation* field = (*fields)[i];
    widths_[i - 1] = field->isBindFormatFixedLength()
                         ? static_cast<uint32_t>(field->getBindDataLength() +
                                                 field->getTrailingPadding())
                         : kVariable;
  }
  rowCount_ = 0;
}

uint32_t TeradataBindBuffer::measureRows(const unsigned char* start, uint32_t rows) const {
  const size_t columns = getColumnCount();
  const unsigned char* position = start;
  for (uint32_t row = 0; row < rows; ++row) {
    position += indicatorBytes_;
    for (size_t i = 0; i < columns; ++i) {
      if (widths_[i] != kVariable) {
        position += widths_[i];
        continue;
      }
      // The length bytes 5 and 1 mean 5 + 1 * 256 = 261, so the position moves by 263. Nothing
      // bounds the walk except the row count, so start must point at that many complete rows.
      position += 2 + (position[0] | (position[1] << 8));
    }
  }
  return static_cast<uint32_t>(position - start);
}

bool TeradataBindBuffer::getLargeObjectLocation(int32_t, int32_t, void*&, int32_t&) {
  reportInternalError(kSource, 140);
}

BindBufferValueWriter* TeradataBindBuffer::createWriter() { reportInternalError(kSource, 144); }
